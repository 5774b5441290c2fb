// The entry point of the link_check_<layer> programs of CMakeLists.txt: they
// are only linked, never run.
int main() { return 0; }
