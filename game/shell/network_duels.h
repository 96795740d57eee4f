#pragma once
// The program's way from the lobby into a network duel: the game connection the duel window
// uses (one per process) and the lobby's launcher, which checks the duel's details the
// lobby left in the document before the duel window opens and runs its network set-up.
class CVelmoraDoc;

// Installs the game connection's maker and the lobby's duel launcher. The program calls it
// once, before the lobby can launch a duel.
void InstallNetworkDuels();

// The launcher itself: true when the document holds a network duel that can start (an
// opponent, a channel and a game server) and the game connection is free for it.
bool LaunchNetworkDuel(CVelmoraDoc& document);
