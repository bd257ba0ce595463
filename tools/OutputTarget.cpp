/*
 * Resolves an output path to the real file a render will replace or create. For an existing entry,
 * lstat and then stat are used, so a link to nothing gets its own message; the target must be a
 * regular file, and realpath gives its real path. For a missing entry, only the folder part is
 * resolved and the last name is appended. The real folder is then taken from the real path.
 */
#include "OutputTarget.h"

#include "Errors.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

namespace
{
std::optional<juce::String> realPath (const juce::String& path)
{
    char resolved[PATH_MAX];
    // On failure realpath leaves errno set, and the callers build their message from it.
    if (realpath (path.toRawUTF8(), resolved) == nullptr)
        return std::nullopt;
    return juce::String (juce::CharPointer_UTF8 (resolved));
}
} // namespace

OutputTarget OutputTarget::resolve (const juce::String& path)
{
    OutputTarget target;
    target.named = path;
    const auto cannotWrite = "cannot write " + quoted (path) + ": ";

    struct stat entry = {};
    if (lstat (path.toRawUTF8(), &entry) == 0)
    {
        // lstat succeeded, so ENOENT from stat, which follows links, can only mean a dangling
        // symbolic link.
        if (stat (path.toRawUTF8(), &target.identity) != 0)
            fail (cannotWrite
                  + (errno == ENOENT ? juce::String ("it is a symbolic link to a file that does not exist")
                                     : describeError (errno)));
        if (! S_ISREG (target.identity.st_mode))
            fail (cannotWrite + describeFileKind (target.identity.st_mode));

        const auto resolved = realPath (path);
        if (! resolved)
            fail (cannotWrite + describeError (errno));
        target.exists = true;
        target.path = *resolved;
    }
    else if (errno == ENOENT)
    {
        // A path ending in '/', "." or ".." names a folder, never a file to create.
        const auto name = path.fromLastOccurrenceOf ("/", false, false);
        if (name.isEmpty() || name == "." || name == "..")
            fail (cannotWrite + "it is a folder");
        // For "/x.wav" the folder text is empty, and the appended '/' turns it into "/". realpath
        // also fails with ENOTDIR when a part of the folder is not a directory.
        const auto folder = realPath (path.upToLastOccurrenceOf ("/", false, false) + "/");
        if (! folder)
            fail (cannotWrite
                  + (errno == ENOENT || errno == ENOTDIR ? juce::String ("the folder does not exist")
                                                         : describeError (errno)));
        // This avoids "//x.wav" when the real folder is the root.
        target.path = (*folder == "/" ? juce::String() : *folder) + "/" + name;
    }
    else
    {
        fail (cannotWrite + describeError (errno));
    }

    // For "/x.wav" nothing precedes the last '/', so the folder becomes "/".
    target.folder = target.path.upToLastOccurrenceOf ("/", false, false);
    if (target.folder.isEmpty())
        target.folder = "/";
    return target;
}
