// Keeps the DSP library non-empty until its first blocks land.
namespace ModellingDSP::BrastokDSP { int dspLibraryAnchor = 0; }
