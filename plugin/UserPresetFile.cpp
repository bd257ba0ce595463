#include "UserPresetFile.h"

#include "PlainXml.h"

#if ! JUCE_WINDOWS
#include <sys/stat.h>
#endif

namespace
{
const char* const rootTag = "SolvanePlatePreset";

// Presets take a few kilobytes; a file far larger is no preset, and reading it would stall the menu.
constexpr juce::int64 maxFileBytes = 1 << 20;

// A preset nests two levels deep.
constexpr int maxNesting = 8;

// Bytes of UTF-8 in a file name's stem: with " (999)", the temporary file's dot, "_temp" and eight
// hex digits, and the extension, far below the 255 that file systems allow.
constexpr int maxStemBytes = 150;

bool isRefusedInFileNames (juce::juce_wchar c)
{
    return c < 0x20 || c == 0x7f || juce::String ("/\\:*?\"<>|").containsChar (c);
}

bool isDeviceName (const juce::String& stem)
{
    const auto base = stem.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL")
        return true;
    return base.length() == 4 && (base.startsWith ("COM") || base.startsWith ("LPT")) && base[3] >= '1'
           && base[3] <= '9';
}

bool isPlainFile (const juce::File& file)
{
#if JUCE_WINDOWS
    return file.existsAsFile();
#else
    struct stat status
    {};
    return stat (file.getFullPathName().toRawUTF8(), &status) == 0 && S_ISREG (status.st_mode);
#endif
}

juce::String truncatedToBytes (const juce::String& text, int maxBytes)
{
    auto end = text.getCharPointer();
    for (auto p = end; ! p.isEmpty(); ++p)
    {
        auto next = p;
        ++next;
        if ((int) (next.getAddress() - text.getCharPointer().getAddress()) > maxBytes)
            break;
        end = next;
    }
    return juce::String (text.getCharPointer(), end);
}
} // namespace

juce::String UserPresetFile::toText (const UserPreset& preset)
{
    juce::XmlElement root (rootTag);
    root.setAttribute ("version", formatVersion);
    root.setAttribute ("name", preset.name);
    preset.sound.writeInto (root);
    return root.toString();
}

juce::Result UserPresetFile::parse (const juce::String& text, UserPreset& preset)
{
    const auto root = PlainXml::parse (text, maxNesting);
    if (root == nullptr)
        return juce::Result::fail ("damaged: not readable as a preset");
    if (! root->hasTagName (rootTag))
        return juce::Result::fail ("not a Solvane Plate Reverb preset");

    const auto version = PlainXml::numberIn (root->getStringAttribute ("version"));
    if (! version || *version < 1.0)
        return juce::Result::fail ("damaged: no format version");
    if (*version > formatVersion)
        return juce::Result::fail ("made by a newer version of Solvane Plate Reverb (preset format "
                                   + juce::String (*version, 0) + ")");

    UserPreset read;
    read.name = root->getStringAttribute ("name");
    if (const auto result = ParameterSnapshot::readFrom (*root, read.sound); result.failed())
        return juce::Result::fail ("damaged: " + result.getErrorMessage());
    if (read.sound.values.empty())
        return juce::Result::fail ("damaged: it holds no settings");

    preset = std::move (read);
    return juce::Result::ok();
}

juce::Result UserPresetFile::read (const juce::File& file, UserPreset& preset)
{
    // Opening a named pipe or a device would wait for a writer that may never come.
    if (! isPlainFile (file))
        return juce::Result::fail ("not a file");
    if (file.getSize() > maxFileBytes)
        return juce::Result::fail ("damaged: far larger than a preset");

    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return juce::Result::fail ("could not be read");
    if (! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()))
        return juce::Result::fail ("damaged: not text");

    UserPreset read;
    if (const auto result = parse (bytes.toString(), read); result.failed())
        return result;
    if (read.name.trim().isEmpty())
        read.name = file.getFileNameWithoutExtension();

    preset = std::move (read);
    return juce::Result::ok();
}

juce::Result UserPresetFile::write (const UserPreset& preset, const juce::File& target)
{
    const auto folder = target.getParentDirectory();
    if (const auto created = folder.createDirectory(); created.failed())
        return juce::Result::fail ("could not create the folder " + folder.getFullPathName() + ": "
                                   + created.getErrorMessage());

    // Hidden, so that a temporary file a crash leaves behind is never listed as a preset.
    const juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        // Unbuffered, so that a write the disk cuts short fails here rather than in a flush that
        // reports nothing.
        juce::FileOutputStream stream (temporary.getFile(), 0);
        if (stream.failedToOpen())
            return juce::Result::fail ("could not write in " + folder.getFullPathName() + ": "
                                       + stream.getStatus().getErrorMessage());

        const auto text = toText (preset);
        const auto written = stream.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
        // Flushing also asks the file system to put the file on the disk before it is renamed.
        stream.flush();
        if (! written || stream.getStatus().failed())
            return juce::Result::fail ("could not write " + target.getFileName() + ": "
                                       + (stream.getStatus().failed() ? stream.getStatus().getErrorMessage()
                                                                      : juce::String ("the disk may be full")));
    }

    if (! temporary.getFile().replaceFileIn (target))
        return juce::Result::fail ("could not replace " + target.getFullPathName());
    return juce::Result::ok();
}

juce::String UserPresetFile::fileNameFor (const juce::String& presetName)
{
    juce::String stem;
    for (auto p = presetName.getCharPointer(); ! p.isEmpty(); ++p)
        stem << (isRefusedInFileNames (*p) ? (juce::juce_wchar) '_' : *p);

    // Windows drops trailing dots and spaces; a leading dot hides the file.
    stem = truncatedToBytes (stem.trim().trimCharactersAtStart (". ").trimCharactersAtEnd (". "), maxStemBytes)
               .trimCharactersAtEnd (". ");
    if (stem.isEmpty())
        return "Preset";
    if (isDeviceName (stem))
        return "_" + stem;
    return stem;
}
