// Placeholder so the ui library exists; replaced by its first real source.
namespace serwis::ui {}
