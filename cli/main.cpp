#include "cli/Cli.h"

int main(int argc, char** argv) { return quarrow::cli::Main(argc, argv); }
