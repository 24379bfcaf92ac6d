// A shared library without mcn_main: the host must refuse it.
extern "C" int quv_not_a_module() { return 42; }
