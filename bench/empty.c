/* The yardstick: a program that does nothing, linked as avx2check is. */
int main(void) { return 0; }
