// The ways the file-fault tests spoil a file or a folder for the game, shared
// by the flow tests of the start, the stop sentences and the player file.
#pragma once

#include <string>

namespace trulen::testing {

// A socket file at `name`, as a server that has gone leaves one behind.
void make_socket(const char* name);

// Root takes the rights of "nobody" (no groups), since root may write whatever
// the mode says; anyone else stays as it is. False when that fails.
bool become_nobody();

// `folder` bound read-only onto itself in a mount namespace of the calling
// process's own (root only), and made the current folder again under the new
// mount: opening a file there for writing gives EROFS. False where this
// machine does not allow it.
bool mount_folder_read_only(const std::string& folder);

}  // namespace trulen::testing
