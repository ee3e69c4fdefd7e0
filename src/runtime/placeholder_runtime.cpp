// Placeholder so the runtime library exists; replaced by its first real source.
namespace serwis::runtime {}
