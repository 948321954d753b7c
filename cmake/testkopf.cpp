// An empty test program: the donor of the precompiled header the test programs share (see
// quorva_test in Quorva.cmake).
