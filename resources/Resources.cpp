/*
 * Wraps each array built into the executable as a pointer-and-size Blob and turns path blobs into
 * juce::Path objects.
 */
#include "resources/Resources.h"

#include <LustraBinaryData.h>

namespace LustraResources
{
// The generated sizes are cast to size_t to fit Blob.
Blob mark() { return { LustraBinaryData::mark_path, (size_t) LustraBinaryData::mark_pathSize }; }
Blob openIcon() { return { LustraBinaryData::open_path, (size_t) LustraBinaryData::open_pathSize }; }
Blob saveIcon() { return { LustraBinaryData::save_path, (size_t) LustraBinaryData::save_pathSize }; }
Blob feedbackIcon() { return { LustraBinaryData::feedback_path, (size_t) LustraBinaryData::feedback_pathSize }; }
Blob aboutIcon() { return { LustraBinaryData::about_path, (size_t) LustraBinaryData::about_pathSize }; }

Blob samplePortrait()
{
    return { LustraBinaryData::sample_portrait_jpg, (size_t) LustraBinaryData::sample_portrait_jpgSize };
}

Blob appIcon() { return { LustraBinaryData::lustra_256_png, (size_t) LustraBinaryData::lustra_256_pngSize }; }

juce::Path loadPath (Blob blob)
{
    juce::Path path;
    // With its last argument false the stream reads the blob in place rather than copying it; the
    // built-in data outlives the stream.
    juce::MemoryInputStream stream (blob.data, blob.size, false);
    path.loadPathFromStream (stream);
    return path;
}
} // namespace LustraResources
