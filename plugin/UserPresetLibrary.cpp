/*
 * Keeps the user's presets as one file each in a single folder and looks them up by preset name.
 * Each call to entries() lists the folder through rescanIfChanged, which reads only files that are
 * new or whose modification time or size changed, then rebuilds the sorted cache that find,
 * newFileFor and the editing methods use. A pointer returned by find points into that cache and
 * holds only until the next rescan, which clears it.
 */
#include "UserPresetLibrary.h"

#include <algorithm>
#include <map>

namespace
{
const char* const vendorFolder = "Quillorn";
const char* const productFolder = "Solvane Plate Reverb";
} // namespace

UserPresetLibrary::UserPresetLibrary (juce::File folder) : presetFolder (std::move (folder)) {}

juce::File UserPresetLibrary::defaultFolder()
{
#if JUCE_MAC
    return juce::File ("~/Library/Audio/Presets").getChildFile (vendorFolder).getChildFile (productFolder);
#elif JUCE_WINDOWS
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile (vendorFolder)
        .getChildFile (productFolder)
        .getChildFile ("Presets");
#else
    // Only an absolute path counts, as the XDG base directory rules say.
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    const auto base = juce::File::isAbsolutePath (dataHome) ? juce::File (dataHome) : juce::File ("~/.local/share");
    return base.getChildFile (vendorFolder).getChildFile (productFolder).getChildFile ("Presets");
#endif
}

const std::vector<UserPresetLibrary::Entry>& UserPresetLibrary::entries()
{
    // Rescanning on every call keeps the list in step with files added, changed or removed by
    // another instance or by hand.
    rescanIfChanged();
    return cache;
}

const UserPresetLibrary::Entry* UserPresetLibrary::find (const juce::String& name)
{
    // A damaged file listed under its file name may share the name of a preset saved since.
    const Entry* unusable = nullptr;
    for (const auto& entry : entries())
        if (entry.name == name)
        {
            if (entry.isUsable())
                return &entry;
            // Only the first unusable entry with the name is kept, and it is returned only when no
            // usable one shares the name; since the cache is sorted by name and then by file name,
            // that is the one whose file name sorts lowest.
            unusable = unusable != nullptr ? unusable : &entry;
        }
    return unusable;
}

void UserPresetLibrary::rescanIfChanged()
{
    // Listing the folder is cheap; reading thousands of presets is not, so a file is read again
    // only when it is new or has changed, here or through another instance.
    std::map<juce::String, ScannedFile> scanned;
    for (const auto& item :
         juce::RangedDirectoryIterator (presetFolder, false, juce::String ("*") + UserPresetFile::extension))
    {
        const auto& file = item.getFile();
        const auto fileName = file.getFileName();
        // Hidden and dot-prefixed files are skipped, so a temporary file that
        // UserPresetFile::write leaves behind is never listed.
        if (item.isHidden() || item.isDirectory() || fileName.startsWithChar ('.'))
            continue;

        const auto known = files.find (fileName);
        // A file whose time and size both match the last scan keeps its old entry unread; files no
        // longer in the folder drop out because `files` is replaced as a whole below.
        if (known != files.end() && known->second.modified == item.getModificationTime()
            && known->second.size == item.getFileSize())
        {
            scanned.insert (*known);
            continue;
        }

        UserPreset preset;
        const auto result = UserPresetFile::read (file, preset);
        // A file that fails to read is still listed, under its file name and with the error as its
        // problem, so isUsable is false for it.
        scanned[fileName] = { item.getModificationTime(),
                              item.getFileSize(),
                              { file, result.wasOk() ? preset.name : file.getFileNameWithoutExtension(),
                                result.getErrorMessage() } };
    }

    files = std::move (scanned);
    cache.clear();
    for (const auto& [fileName, scannedFile] : files)
        cache.push_back (scannedFile.entry);

    std::sort (cache.begin(), cache.end(),
               [] (const Entry& a, const Entry& b)
               {
                   const auto order = a.name.compareNatural (b.name);
                   // Equal names, as with two files holding the same preset name, fall back to
                   // file-name order so the list order stays fixed; compareNatural puts "Room 2"
                   // before "Room 10".
                   return order != 0 ? order < 0 : a.file.getFileName() < b.file.getFileName();
               });
}

juce::Result UserPresetLibrary::load (const juce::String& name, UserPreset& preset)
{
    const auto* entry = find (name);
    if (entry == nullptr)
        return juce::Result::fail ("there is no user preset named \"" + name + "\"");
    // Read again: the file may have changed since the folder was listed.
    return UserPresetFile::read (entry->file, preset);
}

juce::File UserPresetLibrary::newFileFor (const juce::String& name) const
{
    // Two presets never share a file, even where the file system ignores case.
    const auto stem = UserPresetFile::fileNameFor (name);
    const auto taken = [this] (const juce::String& fileName)
    {
        for (const auto& entry : cache)
            if (entry.file.getFileName().equalsIgnoreCase (fileName))
                return true;
        return presetFolder.getChildFile (fileName).exists();
    };

    auto fileName = stem + UserPresetFile::extension;
    // For a stem "Hall" that is taken, this tries "Hall (2).solvanepreset", then "Hall
    // (3).solvanepreset", and so on.
    for (int number = 2; taken (fileName); ++number)
        fileName = stem + " (" + juce::String (number) + ")" + UserPresetFile::extension;
    return presetFolder.getChildFile (fileName);
}

juce::Result UserPresetLibrary::save (const UserPreset& preset)
{
    if (preset.name.trim().isEmpty())
        return juce::Result::fail ("a preset needs a name");

    // A file that cannot be read, perhaps from a newer version, is never written over.
    const auto* existing = find (preset.name);
    // Only a usable file of the same name is written over; a damaged one keeps its content and the
    // preset goes to a new file beside it.
    const auto target = existing != nullptr && existing->isUsable() ? existing->file : newFileFor (preset.name);
    const auto result = UserPresetFile::write (preset, target);
    return result;
}

juce::Result UserPresetLibrary::rename (const juce::String& name, const juce::String& newName)
{
    if (newName.trim().isEmpty())
        return juce::Result::fail ("a preset needs a name");
    if (newName == name)
        return juce::Result::ok();
    // find also returns unusable entries, so a damaged file listed under newName blocks the rename
    // too.
    if (find (newName) != nullptr)
        return juce::Result::fail ("there is a preset named \"" + newName + "\" already");

    UserPreset preset;
    if (const auto result = load (name, preset); result.failed())
        return result;
    const auto oldFile = find (name)->file;

    // The new file is complete before the old one goes.
    preset.name = newName;
    // The old file counts as taken, so the target always differs from it; renaming "hall" to
    // "Hall" writes "Hall (2).solvanepreset", because the check ignores case.
    const auto target = newFileFor (newName);
    const auto result = UserPresetFile::write (preset, target);
    if (result.failed())
        return result;
    // When deleting fails, both files stay and the preset is listed under both names.
    if (! oldFile.deleteFile())
        return juce::Result::fail ("saved as \"" + newName + "\", but could not remove " + oldFile.getFullPathName());
    return juce::Result::ok();
}

juce::Result UserPresetLibrary::remove (const juce::String& name)
{
    const auto* entry = find (name);
    if (entry == nullptr)
        return juce::Result::fail ("there is no user preset named \"" + name + "\"");
    const auto file = entry->file;
    if (! file.deleteFile())
        return juce::Result::fail ("could not delete " + file.getFullPathName());
    return juce::Result::ok();
}
