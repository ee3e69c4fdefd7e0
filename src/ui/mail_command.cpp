/*
 * Checks mail addresses and server names character by character, and builds the mail program's
 * argument list. IsPlainMailAddress splits at the single "@", checks the local part itself, then
 * passes the domain to IsDomain, which needs at least two labels. IsPlainServerName strips an
 * optional numeric port and checks the host with IsDomain without that need. MailCommand only
 * trims and places the values; it does not run either check itself.
 */
#include "ui/mail_command.h"

namespace serwis::ui {

namespace {

bool IsAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Only spaces are removed, not tabs; an all-blank string gives an empty view.
std::string_view Trim(std::string_view s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

// Splits at each dot, so a leading, trailing or doubled dot yields an empty label and fails:
// "a..pl" fails on its middle label. With need_dot, "localhost" fails for having one label.
bool IsDomain(std::string_view d, bool need_dot) {
  if (d.empty() || d.size() > 253) return false;
  size_t labels = 0;
  size_t start = 0;
  for (;;) {
    size_t dot = d.find('.', start);
    // When no dot is left, substr with npos takes the rest of the string as the last label.
    std::string_view label = d.substr(start, dot == std::string_view::npos ? d.npos : dot - start);
    if (label.empty() || label.size() > 63) return false;
    if (label.front() == '-' || label.back() == '-') return false;
    for (char c : label)
      if (!IsAlnum(c) && c != '-') return false;
    ++labels;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return !need_dot || labels >= 2;
}

}  // namespace

bool IsPlainMailAddress(std::string_view address) {
  size_t at = address.find('@');
  if (at == std::string_view::npos || at == 0 || address.find('@', at + 1) != address.npos)
    return false;
  std::string_view local = address.substr(0, at);
  // The local part is non-empty here (at > 0), so front() and back() are safe to call.
  if (local.size() > 64 || local.front() == '-' || local.front() == '.' || local.back() == '.')
    return false;
  for (char c : local)
    if (!IsAlnum(c) && c != '.' && c != '_' && c != '%' && c != '+' && c != '-') return false;
  return IsDomain(address.substr(at + 1), /*need_dot=*/true);
}

bool IsPlainServerName(std::string_view server) {
  size_t colon = server.find(':');
  // With no colon, substr(0, npos) is the whole string and no port is checked.
  std::string_view host = server.substr(0, colon);
  if (colon != std::string_view::npos) {
    std::string_view port = server.substr(colon + 1);
    // The port must be one to five digits; its numeric value is not compared with anything.
    if (port.empty() || port.size() > 5) return false;
    for (char c : port)
      if (c < '0' || c > '9') return false;
  }
  return IsDomain(host, /*need_dot=*/false);
}

std::vector<std::string> MailCommand(std::string_view program, std::string_view message_file,
                                     std::string_view address, std::string_view server,
                                     std::string_view subject, std::string_view attachment) {
  // Subject and attachment are passed as given, untrimmed.
  return {std::string(program),  std::string(message_file), "-to",
          std::string(Trim(address)), "-server", std::string(Trim(server)),
          "-subject", std::string(subject), "-attach", std::string(attachment)};
}

}  // namespace serwis::ui
