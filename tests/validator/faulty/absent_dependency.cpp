// A library that FAULT_MISSING_LIBRARY's plugin needs: built where the loader never looks.
extern "C" __attribute__((visibility("default"))) int zelto_absent_dependency_answer() { return 0; }
