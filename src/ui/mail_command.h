// The command line that sends a report by e-mail.
//
// The address and the server come from data fields (a customer record, a
// setting), so they are checked and passed as separate arguments to the
// mail program, never through a shell: an address such as
// "a@b.pl & del *.*" or "-config x" must not reach a command interpreter
// or be taken for an option.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace serwis::ui {

// A plain address: local part of letters, digits and . _ % + - (not
// beginning with "-" or "."), one "@", a domain of dot-separated labels of
// letters, digits and "-" (not beginning or ending with "-"), with at least
// one dot. Nothing else, no blanks.
bool IsPlainMailAddress(std::string_view address);

// A plain server name: dot-separated labels as above, optionally followed
// by ":" and a port number.
bool IsPlainServerName(std::string_view server);

// The arguments of the mail program: program, message file, "-to", address,
// "-server", server, "-subject", subject, "-attach", attachment. Address and
// server are trimmed. The program's own output is not kept.
std::vector<std::string> MailCommand(std::string_view program, std::string_view message_file,
                                     std::string_view address, std::string_view server,
                                     std::string_view subject, std::string_view attachment);

}  // namespace serwis::ui
