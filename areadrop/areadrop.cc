// areadrop: not built yet.
#include "common/run.h"
int main(int argc, char** argv) {
  StartRun(argc, argv);
  EndRun(0);
}
