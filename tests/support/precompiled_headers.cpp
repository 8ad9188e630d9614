// The object the test programs' shared precompiled header is made beside
// (gpr_test_pch in this folder's CMakeLists.txt); it holds no code.
