// Qm7206HID: the bench program.
int main() { return 0; }
