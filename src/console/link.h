// What the game knows of the line between it and its player.
#pragma once

namespace trulen {

// The game runs over a remote login (SSH_CONNECTION or SSH_TTY set, and not
// empty): its player is at the other end of a network link, not at this
// machine.
bool remote_login();

}  // namespace trulen
