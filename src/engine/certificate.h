// The user's certificate: reading certificate files, loading the certificate into the device in
// 16-byte blocks, the password, login and logoff, and finding a stored certificate on this computer.
#pragma once

#include <optional>
#include <vector>
#include <string>
#include <string_view>

namespace zmr {

class Console;

inline constexpr int kCertificateBodySize = 256;
inline constexpr int kCertificateHeaderMax = 256;
inline constexpr char kSavedCertificateName[] = "ZMR_Console.pfx";

struct ParsedCertificate {
  std::string header;  // "[...]", brackets included
  std::string body;    // exactly 256 bytes
};

// The bracketed certificate format: anything before the first '[' is skipped, a header of at most
// 256 characters up to the next ']', then exactly 256 bytes of body.
std::optional<ParsedCertificate> ParseCertificate(std::string_view file);

// Reads a certificate file into the certificate memory and raises the block load (bit 0.2).
bool LoadCertificateFile(Console& c, const std::string& path);
// Reads a whole file (up to 5000 bytes) as the password text and raises its load (bit 0.3).
bool LoadCertificateText(Console& c, const std::string& path);

// Whether a whole certificate (header and body) is held, and no logoff is pending.
bool CertificateHeld(const Console& c);
// The certificate's identifier: the eight characters at positions 22 to 29 of its header.
std::string CertificateIdentifier(const Console& c);

// The saved layout: "{Certificado Digital do Usuario: }", the header, the 256-byte body. The file is
// readable by its owner only.
bool SaveCertificate(const Console& c, const std::string& path);

// The certificate search over this computer's folders (in their fixed order).
std::string FindCertificateInFolder(Console& c, std::string folder);
bool FindStoredCertificate(Console& c);
// The folder list, in order; folders the computer does not have are left out.
std::vector<std::string> CertificateSearchFolders(const Console& c);

// Engine states of the load and the login.
void CertificateBlockSend(Console& c);
void CertificateBlockReply(Console& c);
void CertificatePasswordSend(Console& c);
void CertificatePasswordReply(Console& c);
void LoginSend(Console& c);
void LoginReply(Console& c);

// What the information answer's certificate fields lead to: the stored-certificate reload, the
// certificate window's faces, and the menus.
void CertificateFollowUp(Console& c);

}  // namespace zmr
