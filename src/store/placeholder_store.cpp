// Placeholder so the store library exists; replaced by its first real source.
namespace serwis::store {}
