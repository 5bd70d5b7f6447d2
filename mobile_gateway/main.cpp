// Entry point of the mobile gateway sidecar.
int main() { return 0; }
