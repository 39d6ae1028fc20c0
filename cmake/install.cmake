# Installing the game: the launcher, the game program, the level tool, the level file and the
# manual pages; and the Debian package made from that install tree.
