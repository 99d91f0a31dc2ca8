/*
 * Manages the user's certificate. It reads a bracketed certificate file (header plus a 256-byte
 * body) or a password text into ZMR.certificate and raises the matching request flag. The engine
 * then runs send/reply state pairs: each Send builds a frame, masking its credential bytes in the
 * traffic log, and AwaitReply sets a deadline. Each Reply passes through ReplyArrived and then
 * checks for a "00" result. The block load advances 16 bytes per round trip until the offset
 * reaches 256 and moves to Login. The password reply also moves to Login. LoginReply records the
 * result and goes back to ConnectWait. FindStoredCertificate searches folders in order, and
 * CertificateFollowUp matches the certificate window and menus to the login and lock state.
 */
#include "engine/certificate.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/access_mode.h"
#include "engine/answer_fields.h"
#include "engine/console.h"
#include "engine/machine.h"
#include "engine/model_writer.h"
#include "engine/polling_reads.h"
#include "engine/reference_tables.h"
#include "link/console_tick.h"
#include "link/frame.h"

namespace zmr {
namespace {

namespace fs = std::filesystem;

// The 256-byte body goes out as 16 blocks, at offsets 0 to 240.
constexpr int kBlockSize = 16;
constexpr size_t kTextMax = 5000;
// Written before the header by SaveCertificate; ParseCertificate skips everything before the first
// '[', so a saved file loads back.
constexpr char kSavedPrefix[] = "{Certificado Digital do Usuario: }";

// Reads up to max + 1 bytes, so a caller can tell a file longer than max; returns nullopt when the
// file cannot be opened.
std::optional<std::string> ReadFile(const std::string& path, size_t max) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes;
  bytes.resize(max + 1);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

bool LoggingOff(const Console& c) { return (c.ZMR.RequestFlags & Request::Logoff) != 0; }

// The error text comes from ResultText of the answer's second data character.
void ShowCertificateError(Console& c, std::string_view prefix) {
  const LinkBuffer& link = *ActiveLink(c);
  ShowEngineError(c, std::string(prefix) + ResultText(static_cast<char>(DataChar(link, 1))));
}

bool AnswerIsSuccess(const LinkBuffer& link) {
  return DataChar(link, 0) == '0' && DataChar(link, 1) == '0';
}

// The usual reply rules: nothing yet, time-out and retries, wrong echo (message and the command
// again after the pause). True when a matching answer is there to be handled.
bool ReplyArrived(Console& c, uint8_t code, uint8_t sendState, const std::string& name,
                  const char* noAnswerOwner = "ZelMarion") {
  // With no answer yet, returns false and stays in the reply state until the timeout. After a
  // timeout, either the state goes back to sendState to resend, or, when CountFailedAttempt
  // reports true, an error is shown and the engine waits before Connect. A wrong answer code shows
  // an error and resends after the idle pause. A matching code resets the retry counter.
  ZmrRecord& z = c.ZMR;
  const LinkBuffer& link = *ActiveLink(c);
  if (!(link.status & LinkStatus::AnswerPresent)) {
    if (!AnswerTimedOut(c)) return false;
    if (!CountFailedAttempt(c)) {
      z.state = sendState;
      return false;
    }
    ShowEngineError(c, std::string("Erro: ") + noAnswerOwner + " não respondeu ao comando de '" +
                           name + "'.");
    GoWait(c, State::Connect, z.IdleInterval);
    return false;
  }
  if (AnswerCode(link) != code) {
    ShowEngineError(c, "Erro: Cabeçalho do comando de '" + name + "' é inválido...");
    GoWait(c, sendState, z.IdleInterval);
    return false;
  }
  z.RetryCounter = 0;
  ClearStatusMessage(c);
  return true;
}

bool SendPrepared(Console& c) {
  // A link that is down sends the engine back to Connect instead of sending.
  if (IsLinkUp(c)) return true;
  c.ZMR.state = State::Connect;
  return false;
}

void AwaitReply(Console& c, uint8_t replyState) {
  c.ZMR.AnswerDeadline = ConsoleTick(c) + AnswerTimeout(c);
  c.ZMR.state = replyState;
}

bool IsAcceptable(const fs::directory_entry& entry, const std::string& extension) {
  // Names starting with '.' are skipped; the extension match is an exact, case-sensitive string
  // compare.
  const std::string name = entry.path().filename().string();
  if (name.empty() || name[0] == '.') return false;
  if (entry.path().extension().string() != extension) return false;
  std::error_code ec;
  // "Only the archive attribute" on this platform: a plain file its owner may write.
  if (!entry.is_regular_file(ec) || entry.is_symlink(ec)) return false;
  const fs::perms p = entry.status(ec).permissions();
  // A permission lookup that fails rejects the entry.
  return !ec && (p & fs::perms::owner_write) != fs::perms::none;
}

std::string WithSeparator(std::string folder) {
  // An empty folder stays empty, so the search lists can drop it.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

// Example: "xx[ABC]" followed by 256 bytes gives open 2, close 6, header "[ABC]" of 5 characters
// and a valid body. Any other body size, or a header longer than 256 characters counting the
// brackets, is rejected.
std::optional<ParsedCertificate> ParseCertificate(std::string_view file) {
  const size_t open = file.find('[');
  if (open == std::string_view::npos) return std::nullopt;
  const size_t close = file.find(']', open);
  if (close == std::string_view::npos) return std::nullopt;
  const size_t headerLength = close - open + 1;
  if (headerLength > kCertificateHeaderMax) return std::nullopt;
  const std::string_view body = file.substr(close + 1);
  if (body.size() != kCertificateBodySize) return std::nullopt;
  return ParsedCertificate{std::string(file.substr(open, headerLength)), std::string(body)};
}

bool LoadCertificateFile(Console& c, const std::string& path) {
  const auto bytes = ReadFile(path, kCertificateHeaderMax * 2 + kCertificateBodySize + 4096);
  if (!bytes) return false;
  const auto parsed = ParseCertificate(*bytes);
  if (!parsed) return false;
  CertificateBlock& cert = c.ZMR.certificate;
  cert.certificateHeader = parsed->header;
  // The buffer is zeroed before the copy; offset 0 makes the next block load start from the first
  // block.
  cert.certificateBuffer.fill(0);
  std::copy(parsed->body.begin(), parsed->body.end(), cert.certificateBuffer.begin());
  cert.certificateLength = kCertificateBodySize;
  cert.certificateOffset = 0;
  c.ZMR.RequestFlags |= Request::LoadCertificateBlock;
  return true;
}

bool LoadCertificateText(Console& c, const std::string& path) {
  auto bytes = ReadFile(path, kTextMax);
  if (!bytes) return false;
  // ReadFile may return 5001 bytes; the text is cut to 5000.
  if (bytes->size() > kTextMax) bytes->resize(kTextMax);
  // Held as a C string: the text ends at its first NUL.
  bytes->resize(std::min(bytes->size(), bytes->find('\0')));
  c.ZMR.certificate.passwordText = *bytes;
  c.ZMR.certificate.certificateOffset = 0;
  c.ZMR.RequestFlags |= Request::LoadCertificatePassword;
  return true;
}

bool CertificateHeld(const Console& c) {
  const CertificateBlock& cert = c.ZMR.certificate;
  return !cert.certificateHeader.empty() && cert.certificateLength == kCertificateBodySize &&
         !LoggingOff(c);
}

std::string CertificateIdentifier(const Console& c) {
  const std::string& header = c.ZMR.certificate.certificateHeader;
  // Headers of 22 characters or fewer give an empty identifier; a 25-character header gives only 3
  // characters.
  return header.size() > 22 ? header.substr(22, 8) : std::string();
}

bool SaveCertificate(const Console& c, const std::string& path) {
  const CertificateBlock& cert = c.ZMR.certificate;
  std::error_code ec;
  {
    // Created empty and made private before the credential is written into it.
    std::ofstream create(path, std::ios::binary | std::ios::trunc);
    if (!create) return false;
  }
  // If the permissions cannot be set, it returns false and leaves the empty file behind.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace,
                  ec);
  if (ec) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << kSavedPrefix << cert.certificateHeader;
  out.write(reinterpret_cast<const char*>(cert.certificateBuffer.data()), kCertificateBodySize);
  // True only when every write succeeded.
  return static_cast<bool>(out);
}

std::vector<std::string> CertificateSearchFolders(const Console& c) {
  std::vector<std::string> folders;
  if (!c.folders) return folders;
  const Folders& f = *c.folders;
  auto add = [&](const std::string& folder) {
    if (!folder.empty()) folders.push_back(WithSeparator(folder));
  };
  add(f.programFolder());
  add(f.dataFolder());
  add(f.libraryFolder());
  add(f.userFolder());
  const std::string documents = f.knownFolder(KnownFolder::Documents);
  if (!documents.empty()) {
    add(documents);
    // "Downloads" beside the documents folder.
    std::string parent = documents;
    while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
    const size_t cut = parent.find_last_of('/');
    if (cut != std::string::npos && cut > 0) add(parent.substr(0, cut) + "/Downloads");
  }
  const std::string profile = f.knownFolder(KnownFolder::Profile);
  if (!profile.empty()) add(WithSeparator(profile) + "Downloads");
  for (KnownFolder k : {KnownFolder::SharedDocuments, KnownFolder::Desktop,
                        KnownFolder::DesktopDirectory, KnownFolder::Internet,
                        KnownFolder::InternetCache}) {
    add(f.knownFolder(k));
  }
  return folders;
}

std::string FindCertificateInFolder(Console& c, std::string folder) {
  folder = WithSeparator(folder);
  // Files ending in ".crt" are searched for the "Pel" model, and ".pfx" for every other.
  const std::string extension = c.ZMR.modelText == "Pel" ? ".crt" : ".pfx";
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return {};
  int tried = 0;
  for (const fs::directory_entry& entry : it) {
    if (!IsAcceptable(entry, extension)) continue;
    // Only acceptable entries count; after 1001 of them the folder is given up.
    if (++tried > 1001) return {};
    const std::string path = folder + entry.path().filename().string();
    // The first file that parses wins; the standard leaves directory iteration order unspecified.
    // A file that fails to parse leaves the certificate memory untouched.
    if (LoadCertificateFile(c, path)) {
      // Held in memory only: the search itself loads nothing into the device.
      c.ZMR.RequestFlags &= ~Request::LoadCertificateBlock;
      return path;
    }
  }
  return {};
}

bool FindStoredCertificate(Console& c) {
  for (const std::string& folder : CertificateSearchFolders(c)) {
    const std::string path = FindCertificateInFolder(c, folder);
    if (!path.empty()) {
      c.consoleState.storedCertificatePath = path;
      return true;
    }
  }
  // When nothing is found the path is cleared, but any certificate held in memory stays.
  c.consoleState.storedCertificatePath.clear();
  return false;
}

void CertificateBlockSend(Console& c) {
  if (!SendPrepared(c)) return;
  CertificateBlock& cert = c.ZMR.certificate;
  // An offset past the last block ends the load and moves on to Login.
  if (cert.certificateOffset < 0 || cert.certificateOffset >= kCertificateBodySize) {
    c.ZMR.state = State::Login;
    return;
  }
  BeginFrame(c);
  PutHexByte(c, 0x22);
  PutHexByte(c, static_cast<uint8_t>(cert.certificateOffset));
  PutHexBytes(c, cert.certificateBuffer.data() + cert.certificateOffset, kBlockSize);
  // Only the code and offset stay readable in the log; the reset after sending keeps later frames
  // unmasked.
  c.maskTxLogFrom = 10;  // after ">?", the length, "22" and the offset
  EndFrameAndSend(c);
  c.maskTxLogFrom = 0;
  AwaitReply(c, State::LoadCertificateBlockReply);
}

void CertificateBlockReply(Console& c) {
  if (!ReplyArrived(c, 0x22, State::LoadCertificateBlock, "Carga de Certificado")) return;
  ZmrRecord& z = c.ZMR;
  if (!AnswerIsSuccess(*ActiveLink(c))) {
    ShowCertificateError(c, "Erro ao enviar o certificado... A ZelMarion retornou: ");
    GoWait(c, State::ConnectWait, z.IdleInterval);
    return;
  }
  if (LoggingOff(c) && z.certificate.certificateOffset == 0) {
    z.state = State::Login;  // one erased block is enough to log off
    return;
  }
  // Example: after the block at offset 240 succeeds, the offset becomes 256, and the next
  // CertificateBlockSend moves to Login.
  z.certificate.certificateOffset += kBlockSize;
  z.state = State::LoadCertificateBlock;
}

void CertificatePasswordSend(Console& c) {
  if (!SendPrepared(c)) return;
  BeginFrame(c);
  PutHexByte(c, 0x35);
  PutText(c, c.ZMR.certificate.passwordText);
  // The password characters are masked in the traffic log; the code before them stays readable.
  c.maskTxLogFrom = 8;  // after ">?", the length and "35"
  EndFrameAndSend(c);
  c.maskTxLogFrom = 0;
  AwaitReply(c, State::LoadCertificatePasswordReply);
}

void CertificatePasswordReply(Console& c) {
  if (!ReplyArrived(c, 0x35, State::LoadCertificatePassword, "Carga de Certificado")) return;
  if (!AnswerIsSuccess(*ActiveLink(c))) {
    ShowCertificateError(c, "Erro ao enviar o certificado... A ZelMarion retornou: ");
    GoWait(c, State::ConnectWait, c.ZMR.IdleInterval);
    return;
  }
  c.ZMR.state = State::Login;
}

void LoginSend(Console& c) {
  if (!SendPrepared(c)) return;
  // The command string depends on whether a logoff is pending.
  SendCommand(c, LoggingOff(c) ? "215D" : "215B");
  AwaitReply(c, State::LoginReply);
}

void LoginReply(Console& c) {
  const bool logoff = LoggingOff(c);
  if (!ReplyArrived(c, 0x21, State::Login, logoff ? "Logoff" : "Login")) return;
  ZmrRecord& z = c.ZMR;
  ConsoleState& s = c.consoleState;
  const bool success = AnswerIsSuccess(*ActiveLink(c));
  if (success && logoff) {
    ShowStatusMessage(c, "Logoff executado.", Colour::Blue, 2500);
    SetText(c, WindowId::Info, "lbl_AutoCertif", "");
    SetText(c, WindowId::Info, "lbl_AutoLogged", "");
  } else if (success) {
    if (s.storedCertificatePath.empty()) FindStoredCertificate(c);
    const std::string& path = s.storedCertificatePath;
    // With no '/', find_last_of gives npos and npos + 1 wraps to 0, so the whole path is the name.
    const std::string name = path.substr(path.find_last_of('/') + 1);
    // After a login, a copy is saved in the data folder unless the found file already has the
    // saved name.
    if (!path.empty() && name != kSavedCertificateName && c.folders) {
      SaveCertificate(c, WithSeparator(c.folders->dataFolder()) + kSavedCertificateName);
    }
    ShowStatusMessage(c, "Logado com êxito!!!", Colour::Blue, 2500);
  } else if (logoff) {
    ShowCertificateError(c, "Erro ao fazer logoff... A ZelMarion retornou: ");
  } else {
    // After a failed login the path is cleared, so the next successful login searches again.
    s.storedCertificatePath.clear();
    ShowCertificateError(c, "Erro ao enviar o certificado... A ZelMarion retornou: ");
  }
  if (logoff) {
    s.uiFlags |= UiFlag::LoggedOffByUser;
  } else {
    s.uiFlags &= static_cast<uint8_t>(~UiFlag::LoggedOffByUser);
  }
  // The logoff request is consumed here whatever the result; LoggedOffByUser records it and stops
  // CertificateFollowUp's automatic reload.
  z.RequestFlags &= ~Request::Logoff;
  GoWait(c, State::ConnectWait, z.IdleInterval);
}

void CertificateFollowUp(Console& c) {
  ZmrRecord& z = c.ZMR;
  ConsoleState& s = c.consoleState;
  const bool loggedIn = (z.RequestFlags & Request::DeviceLoggedIn) != 0;
  const bool windowShown = c.uiShell && c.uiShell->isWindowVisible(WindowId::Certificate);
  const bool loggedOff = (s.uiFlags & UiFlag::LoggedOffByUser) != 0;
  if (!loggedIn && s.AccessMode == Access::Edit) {
    // A load the user asked for and the dispatcher has not served yet is left alone: the search
    // would replace the user's certificate, or cancel its load when it finds none.
    const bool userLoadPending = (z.RequestFlags & Request::LoadCertificateBlock) != 0;
    if (!loggedOff && !userLoadPending && FindStoredCertificate(c)) {
      z.RequestFlags |= Request::LoadCertificateBlock;
    }
    if (!windowShown) {
      SetVisible(c, WindowId::Certificate, "GB_AutoLocked", false);
      if (c.uiShell) c.uiShell->showWindow(WindowId::Certificate, true);
      EnableReadOnlyCommands(c);
      SetAccessMode(c, Access::Edit);
    }
  } else if (loggedIn) {
    EnableEditCommands(c);
    if (windowShown && c.uiShell) c.uiShell->showWindow(WindowId::Certificate, false);
  }

  const bool pending = (z.RequestFlags & Request::LoadCertificateBlock) != 0;
  const bool visibleNow = c.uiShell && c.uiShell->isWindowVisible(WindowId::Certificate);
  // Continues only when a load is pending, or when the window is visible while the device is
  // neither logged in nor logged off by the user.
  if (!pending && (loggedIn || loggedOff || !visibleNow)) return;
  // A locked device whose lock code differs from the certificate's identifier cancels the load and
  // shows the lock box, carrying the code from the information window.
  if ((z.RequestFlags & Request::DeviceLocked) && z.lockCode != CertificateIdentifier(c)) {
    z.RequestFlags &= ~Request::LoadCertificateBlock;
    SetText(c, WindowId::Certificate, "Lbl_AutoLockedId", ControlText(c, WindowId::Info, "lbl_AutoCode"));
    SetVisible(c, WindowId::Certificate, "GB_AutoLocked", true);
    if (c.uiShell && !visibleNow) c.uiShell->showWindow(WindowId::Certificate, true);
  } else {
    SetVisible(c, WindowId::Certificate, "GB_AutoLocked", false);
  }
}

}  // namespace zmr
