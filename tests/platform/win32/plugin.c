/* A small shared library that the module tests embed, write out and load. */
int Answer(void) { return 42; }
