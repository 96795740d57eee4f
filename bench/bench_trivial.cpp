// The trivial program whose start and exit bench_startup compares the game's start with.
int main() { return 0; }
