// Placeholder so the platform library exists; replaced by its first real source.
namespace serwis::platform {}
