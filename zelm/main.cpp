// Entry point of the LLM-gateway sidecar.
int main() { return 0; }
