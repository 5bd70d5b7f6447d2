// Entry point of the desktop program; the role dispatch and the desktop run
// live in desktop/app.
int main() { return 0; }
