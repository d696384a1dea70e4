// Placeholder so the model runtime library has a source until its readers are written; deleted by them.
namespace kdz_mmd_placeholder { int unused; }
