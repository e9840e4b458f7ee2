/*
 * Hands over to runHost, whose result becomes the exit status.
 */
#include "host/linux/host_main.h"

int main(int argc, char **argv) { return kivora::host::runHost(argc, argv); }
