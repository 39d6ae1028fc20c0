/*
 * Looks for the variables SSH sets in a login; `TerminalDevice` picks its key timing by the
 * answer.
 */
#include "console/link.h"

#include <cstdlib>

namespace trulen {
namespace {

bool variable_set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

}  // namespace

bool remote_login() { return variable_set("SSH_CONNECTION") || variable_set("SSH_TTY"); }

}  // namespace trulen
