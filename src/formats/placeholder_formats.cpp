// Placeholder so the formats library exists; replaced by its first real source.
namespace serwis::formats {}
