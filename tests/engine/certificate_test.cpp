/*
 * Checks certificate handling in the engine. A certificate file is parsed into a bracketed header
 * and a 256-byte body, and a loaded file or password is sent to the device before a login command.
 * Other tests cover the search of candidate folders for a stored file, the saved copy written
 * after login, and the certificate window's follow-up. Certified and FollowUp extend EngineHarness
 * with a connected concentrator and a scripted device whose replies drive the machine. TempFolder
 * gives each test its own emptied directory, and FolderList answers folder queries with fixed
 * paths.
 */
#include "engine/certificate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/reference_tables.h"
#include "support/engine_harness.h"
#include "support/test_station.h"

namespace zmr {
namespace {

namespace fs = std::filesystem;
using test::EngineHarness;

// 256 bytes is the exact body length ParseCertificate accepts.
std::string Body(char fill = 'b') { return std::string(256, fill); }

// Callers pass eight-character identifiers, so the identifier fills exactly those positions.
std::string Header(const std::string& id = "12345678") {
  // The identifier sits at positions 22-29 of the header, '[' being position 0.
  return "[CN=Tecnico Um;ID=...." + id + ";OU=Campo]";
}

// A folder of its own per test, emptied first.
struct TempFolder {
  fs::path path;
  // Removing the folder first means leftovers from an earlier run cannot change what a search
  // finds.
  explicit TempFolder(const std::string& name) : path(fs::path(testing::TempDir()) / name) {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  // Ends with '/' so callers can append a file name directly.
  std::string str() const { return path.string() + "/"; }
  void write(const std::string& name, const std::string& bytes) const {
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before the next line reads it.
    std::ofstream(path / name, std::ios::binary) << bytes;
  }
};

// Known folders that are not listed give an empty string.
class FolderList final : public Folders {
 public:
  std::string program, data;
  std::map<KnownFolder, std::string> known;
  std::string programFolder() const override { return program; }
  std::string dataFolder() const override { return data; }
  std::string logsFolder() const override { return data + "Logs/"; }
  std::string knownFolder(KnownFolder k) const override {
    auto it = known.find(k);
    return it == known.end() ? std::string() : it->second;
  }
  // Folder creation always reports success without touching the disk.
  bool makeFolder(const std::string&) override { return true; }
};

TEST(CertificateFile, Format) {
  struct Case {
    std::string file;
    bool ok;
  };
  // The header is the first bracketed run, at most 256 characters counting both brackets, and
  // exactly 256 bytes must follow it; anything before '[' is ignored.
  const Case cases[] = {
      {"[ABCD]" + Body(), true},
      {"junk before " + std::string("[ABCD]") + Body(), true},
      {"{Certificado Digital do Usuario: }[ABCD]" + Body(), true},
      {"[ABCD]" + Body().substr(1), false},  // 255-byte body
      {"[ABCD]" + Body() + "x", false},      // 257-byte body
      {"[" + std::string(255, 'h') + "]" + Body(), false},  // 257-character header
      {"[" + std::string(254, 'h') + "]" + Body(), true},
      {"no brackets" + Body(), false},
  };
  for (const Case& k : cases) EXPECT_EQ(ParseCertificate(k.file).has_value(), k.ok) << k.file.size();
  // The parsed header keeps its brackets and loses the leading junk.
  const auto parsed = ParseCertificate("xx[ABCD]" + Body('z'));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->header, "[ABCD]");
  EXPECT_EQ(parsed->body, Body('z'));
}

struct Certified : EngineHarness {
  test::TestStation station;
  std::vector<std::string> answersTo22;
  Certified() {
    // Each block payload starting with 22 is recorded and accepted with 2200. Login 215B and
    // logoff 215D get 2100, and anything else goes to the test station.
    links.device = [this](const std::string& p) -> std::optional<std::string> {
      if (p.rfind("22", 0) == 0) {
        answersTo22.push_back(p);
        return std::string("2200");
      }
      if (p == "215B" || p == "215D") return std::string("2100");
      return station(p);
    };
    // Starts in Wait with a far deadline, so the harness loop begins from an idle, connected
    // concentrator.
    c.COM_HW.kind = ConnectionKind::Ethernet;
    c.COM_HW.appMode = AppMode::Concentrator;
    c.COM_HW.flags = LinkFlag::LogTraffic;
    links.connected = true;
    c.ZMR.state = State::Wait;
    c.ZMR.ReturnState = State::Wait;
    c.ZMR.WaitDeadline = ConsoleTick(c) + 100000;
  }
};

TEST(CertificateLoad, SixteenBlocksThenLogin) {
  Certified h;
  TempFolder dir("cert_blocks");
  std::string body;
  // Body bytes 0 to 255 make the contents of every block distinct.
  for (int i = 0; i < 256; ++i) body.push_back(static_cast<char>(i));
  dir.write("u.pfx", Header() + body);
  ASSERT_TRUE(LoadCertificateFile(h.c, dir.str() + "u.pfx"));
  // Loading only raises the request; nothing is sent until the machine runs.
  EXPECT_TRUE(h.c.ZMR.RequestFlags & Request::LoadCertificateBlock);
  ASSERT_TRUE(h.runUntil([&] { return h.footer().find("Logado com êxito!!!") != std::string::npos; }, 5000));
  // Sixteen blocks of 16 bytes cover the body. Each payload is 22, a two-digit hex offset (00, 10,
  // ... F0) and 32 hex characters, 36 characters in all.
  ASSERT_EQ(h.answersTo22.size(), 16u);
  for (size_t i = 0; i < 16; ++i) {
    char offset[3];
    std::snprintf(offset, sizeof offset, "%02X", static_cast<unsigned>(i * 16));
    EXPECT_EQ(h.answersTo22[i].substr(0, 4), std::string("22") + offset);
    EXPECT_EQ(h.answersTo22[i].size(), 36u);
  }
  EXPECT_EQ(h.answersTo22[1].substr(4, 4), "1011");  // bytes 0x10, 0x11 of the body
  const auto payloads = h.links.payloads();
  // The login follows the sixteenth block as the seventeenth payload.
  EXPECT_EQ(payloads[16], "215B");
  EXPECT_FALSE(h.c.consoleState.uiFlags & UiFlag::LoggedOffByUser);
  // The certificate never shows in the traffic log.
  for (const std::string& line : h.log.texts()) {
    // In TX lines of block frames, the 32 data characters are replaced by asterisks.
    if (line.rfind("TX: >?002422", 0) == 0) {
      EXPECT_EQ(line.find("1011"), std::string::npos) << line;
      EXPECT_NE(line.find(std::string(32, '*')), std::string::npos) << line;
    }
  }
}

TEST(CertificateLoad, LogoffSendsOneErasedBlockThenLogoff) {
  Certified h;
  // With no file loaded, a logoff request produces exactly two payloads: one erased block at
  // offset 00, then the logoff command.
  h.c.ZMR.RequestFlags |= Request::Logoff;
  ASSERT_TRUE(h.runUntil([&] { return h.footer().find("Logoff executado.") != std::string::npos; }, 5000));
  const auto payloads = h.links.payloads();
  ASSERT_EQ(payloads.size(), 2u);
  EXPECT_EQ(payloads[0], "2200" + std::string(32, '5'));  // 'U' is 0x55
  EXPECT_EQ(payloads[1], "215D");
  // The request bit is cleared and the user-logoff flag is set, which later follow-ups consult.
  EXPECT_TRUE(h.c.consoleState.uiFlags & UiFlag::LoggedOffByUser);
  EXPECT_FALSE(h.c.ZMR.RequestFlags & Request::Logoff);
}

TEST(CertificateLoad, RefusedBlockShowsTheDevicesReason) {
  Certified h;
  // Every block is refused with result character D.
  h.links.device = [](const std::string& p) -> std::optional<std::string> {
    if (p.rfind("22", 0) == 0) return std::string("221D");
    return std::nullopt;
  };
  TempFolder dir("cert_refused");
  dir.write("u.pfx", Header() + Body());
  ASSERT_TRUE(LoadCertificateFile(h.c, dir.str() + "u.pfx"));
  ASSERT_TRUE(h.runUntil([&] { return !h.footer().empty(); }, 5000));
  // The footer shows ResultText for D, and the machine goes back through ConnectWait.
  EXPECT_NE(h.footer().find("Erro ao enviar o certificado... A ZelMarion retornou: " + ResultText('D')),
            std::string::npos);
  EXPECT_EQ(h.c.ZMR.ReturnState, State::ConnectWait);
}

TEST(CertificateLoad, PasswordTextThenLogin) {
  Certified h;
  // A password file goes out as 35 followed by its text, then the login.
  h.links.device = [](const std::string& p) -> std::optional<std::string> {
    if (p.rfind("35", 0) == 0) return std::string("3500");
    if (p == "215B") return std::string("2100");
    return std::nullopt;
  };
  TempFolder dir("cert_password");
  dir.write("senha.txt", "segredo");
  ASSERT_TRUE(LoadCertificateText(h.c, dir.str() + "senha.txt"));
  ASSERT_TRUE(h.runUntil([&] { return h.links.sent.size() >= 2; }, 5000));
  EXPECT_EQ(h.links.sent[0].payload, "35segredo");
  EXPECT_EQ(h.links.sent[1].payload, "215B");
  // The password text must not appear in any log line.
  for (const std::string& line : h.log.texts()) EXPECT_EQ(line.find("segredo"), std::string::npos);
}

TEST(CertificateSearch, AcceptsOnlyPlainLoadableFilesInFolderOrder) {
  TempFolder program("search_program");
  TempFolder data("search_data");
  EngineHarness h;
  FolderList folders;
  folders.program = program.str();
  folders.data = data.str();
  h.c.folders = &folders;

  // Hidden, read-only, short-bodied and .crt files in the program folder are all passed over, so
  // the data folder's good.pfx wins.
  program.write(".hidden.pfx", Header("HIDDEN01") + Body());
  program.write("readonly.pfx", Header("READONLY") + Body());
  fs::permissions(program.path / "readonly.pfx", fs::perms::owner_read, fs::perm_options::replace);
  program.write("short.pfx", Header("SHORT001") + Body().substr(1));
  program.write("other.crt", Header("CRTFILE1") + Body());
  data.write("good.pfx", Header("GOOD0001") + Body());
  EXPECT_TRUE(FindStoredCertificate(h.c));
  EXPECT_EQ(h.c.consoleState.storedCertificatePath, data.str() + "good.pfx");
  EXPECT_EQ(CertificateIdentifier(h.c), "GOOD0001");
  EXPECT_FALSE(h.c.ZMR.RequestFlags & Request::LoadCertificateBlock);  // held, not sent

  // The program folder wins once it holds a loadable file.
  program.write("first.pfx", Header("FIRST001") + Body());
  EXPECT_TRUE(FindStoredCertificate(h.c));
  EXPECT_EQ(h.c.consoleState.storedCertificatePath, program.str() + "first.pfx");

  // The other controller model reads ".crt" files only.
  h.c.ZMR.modelText = "Pel";
  EXPECT_TRUE(FindStoredCertificate(h.c));
  EXPECT_EQ(h.c.consoleState.storedCertificatePath, program.str() + "other.crt");
  fs::remove(program.path / "other.crt");
  // When nothing matches, the search fails and clears the stored path.
  EXPECT_FALSE(FindStoredCertificate(h.c));
  EXPECT_EQ(h.c.consoleState.storedCertificatePath, "");
}

TEST(CertificateSearch, DownloadsBesideDocuments) {
  EngineHarness h;
  FolderList folders;
  folders.known[KnownFolder::Documents] = "/home/u1/Documents/";
  folders.known[KnownFolder::Profile] = "/home/u1";
  h.c.folders = &folders;
  // Downloads is placed beside Documents and also under the profile; here both give the same path,
  // and the list keeps both entries.
  const auto list = CertificateSearchFolders(h.c);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], "/home/u1/Documents/");
  EXPECT_EQ(list[1], "/home/u1/Downloads/");
  EXPECT_EQ(list[2], "/home/u1/Downloads/");
}

TEST(CertificateSearch, LoginSavesTheFoundCertificateForItsOwnerOnly) {
  TempFolder program("save_program");
  TempFolder data("save_data");
  Certified h;
  FolderList folders;
  folders.program = program.str();
  folders.data = data.str();
  h.c.folders = &folders;
  program.write("user.pfx", Header("USER0001") + Body('q'));
  ASSERT_TRUE(FindStoredCertificate(h.c));
  h.c.ZMR.RequestFlags |= Request::LoadCertificateBlock;
  ASSERT_TRUE(h.runUntil([&] { return h.footer().find("Logado") != std::string::npos; }, 5000));
  // After login, the found file is copied into the data folder under kSavedCertificateName,
  // readable and writable by the owner only.
  const fs::path saved = data.path / kSavedCertificateName;
  ASSERT_TRUE(fs::exists(saved));
  EXPECT_EQ(fs::status(saved).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  std::ifstream in(saved, std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(in)), {});
  // The copy begins with a fixed prefix before the header; ParseCertificate still accepts it
  // because text before '[' is skipped.
  EXPECT_EQ(content, "{Certificado Digital do Usuario: }" + Header("USER0001") + Body('q'));
  EXPECT_TRUE(ParseCertificate(content));
}

// The information answer's certificate fields, as the device reports them.
struct FollowUp : EngineHarness {
  // Edit access, so the menus can return to Edit once the device reports a login.
  FollowUp() { c.consoleState.AccessMode = Access::Edit; }
};

// With nobody logged in, the window opens without the locked box and menus drop to read-only; a
// later login closes it and restores Edit.
TEST(CertificateWindow, GeneralFaceOnceLoginClosesIt) {
  FollowUp h;
  CertificateFollowUp(h.c);
  EXPECT_TRUE(h.shell.isWindowVisible(WindowId::Certificate));
  EXPECT_EQ(Control(h.c, WindowId::Certificate, "GB_AutoLocked").visible, false);
  EXPECT_EQ(h.c.model.menus, MenuMode::ReadOnly);
  // Simulates the device reporting a login in its next information answer.
  h.c.ZMR.RequestFlags |= Request::DeviceLoggedIn;
  CertificateFollowUp(h.c);
  EXPECT_FALSE(h.shell.isWindowVisible(WindowId::Certificate));
  EXPECT_EQ(h.c.model.menus, MenuMode::Edit);
}

TEST(CertificateWindow, AnsweredInformationKeepsTheUsersPendingLoad) {
  FollowUp h;
  TempFolder dir("pending_load");
  dir.write("mine.pfx", Header("MINE0001") + Body());
  ASSERT_TRUE(LoadCertificateFile(h.c, dir.str() + "mine.pfx"));
  CertificateFollowUp(h.c);  // nobody logged in, no stored certificate on this computer
  EXPECT_TRUE(h.c.ZMR.RequestFlags & Request::LoadCertificateBlock);
  EXPECT_EQ(CertificateIdentifier(h.c), "MINE0001");
}

// Runs once with the device locked to another identifier and once to the loaded file's own; only a
// match keeps the load pending and hides the locked box.
TEST(CertificateWindow, LockedToAnotherCertificateShowsItsCode) {
  for (const bool sameCode : {false, true}) {
    FollowUp h;
    TempFolder dir(sameCode ? "lock_same" : "lock_other");
    dir.write("u.pfx", Header("12345678") + Body());
    ASSERT_TRUE(LoadCertificateFile(h.c, dir.str() + "u.pfx"));
    h.c.ZMR.RequestFlags |= Request::DeviceLocked;
    h.c.ZMR.lockCode = sameCode ? "12345678" : "87654321";
    SetText(h.c, WindowId::Info, "lbl_AutoCode", h.c.ZMR.lockCode);
    // After a logoff nothing is searched, so the certificate loaded above stays pending.
    h.c.consoleState.uiFlags |= UiFlag::LoggedOffByUser;
    // The window is already open, so the follow-up updates it in place.
    h.shell.visible[WindowId::Certificate] = true;
    CertificateFollowUp(h.c);
    EXPECT_EQ(Control(h.c, WindowId::Certificate, "GB_AutoLocked").visible, !sameCode);
    EXPECT_EQ((h.c.ZMR.RequestFlags & Request::LoadCertificateBlock) != 0, sameCode);
    if (!sameCode) {
      EXPECT_EQ(ControlText(h.c, WindowId::Certificate, "Lbl_AutoLockedId"), "87654321");
    }
  }
}

}  // namespace
}  // namespace zmr
