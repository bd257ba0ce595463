/*
 * Tests the user preset library through the processor and UserPresetFile. A saved preset must
 * reload into a new instance with identical audio, and a project must keep the preset name and the
 * edits made over it. Any name must map to its own file of a plain name in the preset folder, and
 * unreadable files must be listed with a reason and refused. Saves must also survive a full disk
 * or a killed process. Each test creates a TemporaryPresetFolder first, and every library made
 * after it reads and writes that folder; the disk-limit and fork tests use POSIX calls.
 */
#include "ParameterAccess.h"
#include "PluginProcessor.h"
#include "StereoNoise.h"
#include "TemporaryPresetFolder.h"
#include "UserPresetFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
constexpr double sampleRate = 48000.0;
// Blocks of 512 at 48 kHz; render cuts the last block short when the length is not a multiple of
// it.
constexpr int blockSize = 512;

// A burst of noise and the start of its tail, both channels, from a freshly prepared processor.
juce::AudioBuffer<float> render (SolvanePlateAudioProcessor& processor)
{
    // Each render starts by preparing the processor at the same rate and block size, whichever
    // instance it is given.
    processor.prepareToPlay (sampleRate, blockSize);
    // 72000 samples; the fixed arguments give both renders the same input, which the bit-exact
    // comparison needs.
    auto audio = stereoNoise ((int) (1.5 * sampleRate), 0.3f, 7);
    // Clears from sample 9600 onward, leaving 0.2 s of noise and 1.3 s in which only the tail
    // sounds.
    audio.clear ((int) (0.2 * sampleRate), audio.getNumSamples() - (int) (0.2 * sampleRate));

    juce::MidiBuffer midi;
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        // The block points into audio at offset start, so processing writes its result back in
        // place. The last block holds 72000 − 140 × 512 = 320 samples.
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start,
                                        juce::jmin (blockSize, audio.getNumSamples() - start));
        processor.processBlock (block, midi);
    }
    return audio;
}

bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // memcmp makes the comparison bit-exact, so a single rounding difference fails it. Both
    // buffers must have two channels and at least as many samples as a.
    for (int channel = 0; channel < 2; ++channel)
        if (std::memcmp (a.getReadPointer (channel), b.getReadPointer (channel),
                         sizeof (float) * (size_t) a.getNumSamples())
            != 0)
            return false;
    return true;
}

// Every value a preset holds moved away from where a new instance and "Dark Plate L" put it.
const std::pair<const char*, float> edits[] = {
    { "focusStrength", 35.0f }, { "focusRecovery", 400.0f },  { "preDelay", 47.5f },     { "decay", 5.25f },
    { "diffusion", 71.0f },     { "colorAir", 40.0f },        { "colorWarmth", 55.0f },  { "roomSize", 62.0f },
    { "width", 80.0f },         { "dampingHiFreq", 7300.0f }, { "dampingHiMult", 0.4f }, { "dampingLoFreq", 310.0f },
    { "dampingLoMult", 0.6f },  { "modRate", 0.9f },          { "modDepth", 22.0f },     { "eqHiCut", 9100.0f },
    { "eqLoCut", 140.0f },      { "earlySend", 0.5f },        { "earlyLvl", 0.45f },     { "lateLvl", 0.8f },
    { "inHiCut", 15000.0f },    { "inLoCut", 45.0f },         { "inputGain", -3.5f },    { "mix", 42.0f },
    { "outputGain", 2.5f },
};

// The sound a user makes from a factory preset and keeps as their own.
void shapeOwnSound (SolvanePlateAudioProcessor& processor)
{
    processor.loadPreset (8); // "Dark Plate L"
    for (const auto& [id, value] : edits)
        setPlainValue (processor, id, value);
}

// The three level parameters that a load with keepsMix set leaves as they were.
bool isLevel (const juce::String& id)
{
    return id == "mix" || id == "inputGain" || id == "outputGain";
}
} // namespace

TEST (UserPresets, ASavedPresetReloadsIntoANewInstanceWithTheSameSound)
{
    const TemporaryPresetFolder folder;
    // The name mixes ASCII with a multi-byte UTF-8 character, so it must survive the file round
    // trip as Unicode.
    const juce::String name = juce::CharPointer_UTF8 ("Vocal for Anna \xe2\x9c\xa8");

    SolvanePlateAudioProcessor original;
    shapeOwnSound (original);
    ASSERT_TRUE (original.saveUserPreset (name).wasOk());
    EXPECT_EQ (original.currentUserPresetName(), name);
    // Rendered after the save, from the instance that holds the saved sound.
    const auto expected = render (original);

    struct Case
    {
        const char* label;
        bool keepMix;
    };
    // Each case starts a new instance with the three levels moved away from original's values,
    // then loads the preset with keepsMix off or on.
    for (const auto& c : { Case { "with the levels", false }, Case { "keeping the levels", true } })
    {
        SCOPED_TRACE (c.label);
        SolvanePlateAudioProcessor reopened;
        setPlainValue (reopened, "mix", 90.0f);
        setPlainValue (reopened, "inputGain", 6.0f);
        setPlainValue (reopened, "outputGain", -6.0f);
        reopened.setKeepsMix (c.keepMix);

        // Over the fade of a preset change, which the count of loads starts.
        const auto loads = reopened.currentSettings().plate.changeCounter;
        ASSERT_TRUE (reopened.loadUserPreset (name).wasOk());
        EXPECT_EQ (reopened.currentSettings().plate.changeCounter, loads + 1);
        EXPECT_EQ (reopened.currentUserPresetName(), name);
        EXPECT_EQ (plainValue (reopened, "verbAlgo"), 8.0f) << "the factory preset it was made from";
        for (const auto& [id, value] : allPlainValues (original))
        {
            // pageNum is left out of the comparison. With keepsMix, the levels are left out too,
            // and the next branch checks that they kept their earlier values.
            if (id != "pageNum" && ! (c.keepMix && isLevel (id)))
            {
                EXPECT_EQ (plainValue (reopened, id), value) << id;
            }
        }

        if (c.keepMix)
        {
            EXPECT_EQ (plainValue (reopened, "mix"), 90.0f);
            EXPECT_EQ (plainValue (reopened, "inputGain"), 6.0f);
            EXPECT_EQ (plainValue (reopened, "outputGain"), -6.0f);
        }
        else
        {
            // Only without keepsMix does every value equal original's, so only then must the
            // rendered audio match bit for bit.
            EXPECT_TRUE (identical (render (reopened), expected));
        }
    }
}

// A project reopened after a user preset was loaded and edited keeps the edits and the name.
TEST (UserPresets, AProjectKeepsThePresetShownAndTheEditsOverIt)
{
    const TemporaryPresetFolder folder;
    SolvanePlateAudioProcessor original;
    shapeOwnSound (original);
    ASSERT_TRUE (original.saveUserPreset ("Drums").wasOk());
    // decay is edited after the save, so the project holds a value the preset file does not.
    setPlainValue (original, "decay", 9.0f);
    // keepsMix is switched off, and the reopened instance must read it back from the project
    // state.
    original.setKeepsMix (false);

    juce::MemoryBlock state;
    original.getStateInformation (state);

    SolvanePlateAudioProcessor reopened;
    reopened.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (reopened.currentUserPresetName(), "Drums");
    EXPECT_EQ (plainValue (reopened, "decay"), 9.0f);
    EXPECT_FALSE (reopened.keepsMix());

    // Choosing a factory preset, as a host's program change does, leaves the user preset behind.
    reopened.setCurrentProgram (3);
    EXPECT_EQ (reopened.currentUserPresetName(), juce::String());
}

// Any name is kept as it was typed, and each preset gets a file of its own inside the folder
// with a name every file system takes.
TEST (UserPresets, EveryNameGetsItsOwnSafeFile)
{
    const TemporaryPresetFolder folder;
    // Names with path separators, dot-only names, device names, characters that some file systems
    // reject, 200-character names in one- and two-byte characters, and names that differ only in
    // case or in a trailing dot.
    const juce::String names[] = {
        "a/b",
        "..",
        "../../escape",
        juce::CharPointer_UTF8 ("\xf0\x9f\x8e\x9b Plate \xe2\x80\x94 d\xc3\xa9j\xc3\xa0 vu"),
        juce::String::repeatedString ("x", 200),
        juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 200),
        "CON",
        "lpt1.txt",
        ".hidden",
        "  spaced  ",
        "a:b*c?\"<>|\\d",
        "tab\there",
        "Vocal",
        "vocal",
        "Vocal.",
    };

    SolvanePlateAudioProcessor processor;
    float decay = 1.0f;
    for (const auto& name : names)
    {
        // Each save gets its own decay (1.25, 1.5 and so on), so a load can show which sound came
        // back.
        setPlainValue (processor, "decay", decay += 0.25f);
        ASSERT_TRUE (processor.saveUserPreset (name).wasOk()) << name;
    }

    auto& library = processor.userPresets();
    std::set<juce::String> fileNames;
    // Restarts the same sequence, so each name's expected decay is recomputed in the same order.
    decay = 1.0f;
    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        const auto* entry = library.find (name);
        ASSERT_NE (entry, nullptr);
        EXPECT_TRUE (entry->isUsable());
        EXPECT_EQ (entry->file.getParentDirectory(), folder.presets());
        EXPECT_FALSE (entry->file.getFileName().startsWithChar ('.'));
        EXPECT_FALSE (entry->file.getFileName().containsAnyOf ("/\\:*?\"<>|\t"));
        // 200 two-byte characters make 400 bytes, so such a file name has to be shortened while
        // the preset keeps its full name.
        EXPECT_LE (entry->file.getFileName().getNumBytesAsUTF8(), 200u);
        // Inserting the lower-cased file name fails on a repeat, so names like Vocal and vocal
        // must not get files that differ only in case.
        EXPECT_TRUE (fileNames.insert (entry->file.getFileName().toLowerCase()).second) << "shares a file";

        ASSERT_TRUE (processor.loadUserPreset (name).wasOk());
        EXPECT_EQ (plainValue (processor, "decay"), decay += 0.25f) << "the sound saved under this name";
    }
    // One entry per name, 15 in all, with none merged.
    EXPECT_EQ (library.entries().size(), std::size (names));

    // A name made only of spaces is refused.
    EXPECT_TRUE (processor.saveUserPreset ("   ").failed());
    EXPECT_TRUE (library.rename ("Vocal", "vocal").failed()) << "a name in use";
}

// Files that cannot be a preset of this version are listed, greyed with the reason, and loading
// one changes nothing.
TEST (UserPresets, UnreadableFilesAreRefusedWithTheirReason)
{
    const TemporaryPresetFolder folder;
    SolvanePlateAudioProcessor processor;
    ASSERT_TRUE (processor.saveUserPreset ("Good").wasOk());
    // The bytes of a preset this version writes, the base for the damaged variants; it must
    // contain version="1".
    const auto good = folder.presets().getChildFile ("Good.solvanepreset").loadFileAsString().toStdString();
    ASSERT_NE (good.find ("version=\"1\""), std::string::npos);
    // Replaces the first occurrence of from; if good does not contain from, replace throws
    // std::out_of_range.
    const auto goodWith = [&good] (const std::string& from, const std::string& to)
    {
        auto changed = good;
        changed.replace (changed.find (from), from.size(), to);
        return changed;
    };

    struct Case
    {
        const char* label;
        std::string bytes;
        const char* reason;
    };
    // Each case pairs file bytes with a text that the reason must contain, both in the listing and
    // in the load error.
    const Case cases[] = {
        { "cut short", good.substr (0, good.size() / 2), "damaged" },
        { "empty", "", "damaged" },
        { "not text", goodWith ("Good", "G\xc3\x28od"), "damaged: not text" },
        { "another plug-in's", "<Preset version=\"1\"><PARAM id=\"decay\" value=\"2\"/></Preset>",
          "not a Solvane Plate Reverb preset" },
        { "a newer version", goodWith ("version=\"1\"", "version=\"2\""), "newer version" },
        { "no version", goodWith ("version=\"1\"", "format=\"1\""), "no format version" },
        { "a value that is no number", goodWith ("id=\"decay\" value=\"", "id=\"decay\" value=\"nan"),
          "decay is not a number" },
        { "no settings", "<SolvanePlatePreset version=\"1\" name=\"x\"/>", "holds no settings" },
        { "nested deeply",
          "<SolvanePlatePreset version=\"1\">" + juce::String::repeatedString ("<a>", 100).toStdString()
              + juce::String::repeatedString ("</a>", 100).toStdString() + "</SolvanePlatePreset>",
          "damaged" },
    };

    // A named pipe would keep a reader waiting for a writer.
    ASSERT_EQ (mkfifo (folder.presets().getChildFile ("Pipe.solvanepreset").getFullPathName().toRawUTF8(), 0600), 0);
    auto& library = processor.userPresets();
    ASSERT_NE (library.find ("Pipe"), nullptr);
    // The FIFO is listed under its name, marked with the problem "not a file".
    EXPECT_EQ (library.find ("Pipe")->problem, "not a file");

    // A decay value the bad files must not touch; before holds every value, to compare after each
    // refused load.
    setPlainValue (processor, "decay", 7.0f);
    const auto before = allPlainValues (processor);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto file = folder.presets().getChildFile (juce::String ("Bad ") + c.label + ".solvanepreset");
        // Not File::replaceWithData, which deletes the file for no bytes.
        ASSERT_TRUE (juce::FileOutputStream (file).write (c.bytes.data(), c.bytes.size()));

        // The library finds the newly written file by its name without the extension, with no call
        // to add it.
        const auto* entry = library.find (juce::String ("Bad ") + c.label);
        ASSERT_NE (entry, nullptr);
        EXPECT_TRUE (entry->problem.contains (c.reason)) << entry->problem;

        const auto result = processor.loadUserPreset (entry->name);
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (c.reason)) << result.getErrorMessage();
        // A refused load changes no parameter and keeps Good as the user preset shown.
        EXPECT_EQ (allPlainValues (processor), before);
        EXPECT_EQ (processor.currentUserPresetName(), "Good");

        // Saving under its name makes a new file and never writes over what a newer version made.
        const auto name = entry->name;
        // The save under the bad file's name must give a usable preset, while the bad file's
        // bytes, compared just below, stay exactly as written.
        ASSERT_TRUE (library.save ({ name, ParameterSnapshot::capture (processor.valueTreeState) }).wasOk());
        EXPECT_TRUE (library.find (name)->isUsable());
        juce::MemoryBlock kept;
        file.loadFileAsData (kept);
        EXPECT_EQ (kept.toString().toStdString(), c.bytes);
        // Removing both the bad file and the new preset leaves the folder as it was before this
        // case.
        file.deleteFile();
        library.remove (juce::String ("Bad ") + c.label);
    }
}

// A save that cannot finish, for a full disk or a crash, leaves the preset as it was.
TEST (UserPresets, ASaveThatFailsLeavesTheOldPresetWhole)
{
    const TemporaryPresetFolder folder;
    SolvanePlateAudioProcessor processor;
    setPlainValue (processor, "decay", 2.0f);
    ASSERT_TRUE (processor.saveUserPreset ("Keep").wasOk());

    // A file size limit stands in for a full disk: writes beyond it fail as they would with no
    // space left, and the signal that would end the process is ignored.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    // The current limits are kept so they can be put back afterwards.
    rlimit previousLimit {};
    getrlimit (RLIMIT_FSIZE, &previousLimit);
    rlimit smallLimit = previousLimit;
    // 300 bytes is below the size of the preset being written, so the rewrite of Keep cannot
    // finish.
    smallLimit.rlim_cur = 300;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &smallLimit), 0);

    setPlainValue (processor, "decay", 7.0f);
    const auto result = processor.saveUserPreset ("Keep");

    // Limit and handler are restored before any assertion, because a failed ASSERT returns early
    // and would leave them in force for later tests.
    setrlimit (RLIMIT_FSIZE, &previousLimit);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_TRUE (result.failed());
    ASSERT_TRUE (processor.loadUserPreset ("Keep").wasOk());
    EXPECT_EQ (plainValue (processor, "decay"), 2.0f);
    // Counting without and then with hidden files shows that the failed save left neither a second
    // preset nor a hidden temporary file.
    EXPECT_EQ (folder.presets().getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles), 1);
    EXPECT_EQ (folder.presets().getNumberOfChildFiles (juce::File::findFiles), 1) << "a temporary file left";
}

// A child process rewrites one file endlessly, alternating between two presets, and is killed at a
// random moment. The file must then read back as one of the two whole presets.
TEST (UserPresets, AProcessKilledWhileSavingLeavesOneWholePreset)
{
    const TemporaryPresetFolder folder;
    // Two presets under one name with different sounds, so a read shows which write completed.
    UserPreset soft { "Plate", {} }, long_ { "Plate", {} };
    soft.sound.values = { { "decay", 1.5f }, { "mix", 20.0f } };
    long_.sound.values = { { "decay", 9.5f }, { "mix", 80.0f } };
    const auto target = folder.presets().getChildFile ("Plate.solvanepreset");
    ASSERT_TRUE (UserPresetFile::write (soft, target).wasOk());

    juce::Random random (42);
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        const auto child = fork();
        ASSERT_GE (child, 0);
        // The child never leaves this loop; it runs until SIGKILL, so it never returns into the
        // test framework.
        if (child == 0)
        {
            for (int i = 0;; ++i)
                (void) UserPresetFile::write (i % 2 == 0 ? long_ : soft, target);
        }

        // Waits 2 to about 22 ms (2000 µs plus 0 to 19999 µs), so the kill lands at different
        // points of a write.
        usleep ((useconds_t) (2000 + random.nextInt (20000)));
        kill (child, SIGKILL);
        // Reaps the killed child before the file is read, so no write from it can still be
        // running.
        waitpid (child, nullptr, 0);

        UserPreset read;
        ASSERT_TRUE (UserPresetFile::read (target, read).wasOk()) << "after attempt " << attempt;
        EXPECT_TRUE (read.sound == soft.sound || read.sound == long_.sound);
    }

    // What a killed save leaves behind is hidden, and never listed.
    SolvanePlateAudioProcessor processor;
    ASSERT_EQ (processor.userPresets().entries().size(), 1u);
    // The one listed entry must also read back as a usable preset.
    EXPECT_TRUE (processor.userPresets().entries()[0].isUsable());
}

// Both instances share the folder. The second must see saves, renames and removals made through
// the first without any call of its own.
TEST (UserPresets, ASecondInstanceSeesPresetsSavedRenamedAndDeleted)
{
    const TemporaryPresetFolder folder;
    SolvanePlateAudioProcessor first, second;
    // The folder starts empty for both instances.
    EXPECT_TRUE (second.userPresets().entries().empty());

    ASSERT_TRUE (first.saveUserPreset ("One").wasOk());
    ASSERT_TRUE (first.saveUserPreset ("Two").wasOk());
    ASSERT_EQ (second.userPresets().entries().size(), 2u);

    ASSERT_TRUE (first.userPresets().rename ("One", "Three").wasOk());
    ASSERT_TRUE (first.userPresets().remove ("Two").wasOk());
    ASSERT_EQ (second.userPresets().entries().size(), 1u);
    EXPECT_EQ (second.userPresets().entries()[0].name, "Three");
}

TEST (UserPresets, RenamingAPresetRenamesItWhereverItIsShown)
{
    const TemporaryPresetFolder folder;
    SolvanePlateAudioProcessor processor;
    ASSERT_TRUE (processor.saveUserPreset ("Old").wasOk());
    // Switches to the other compare side before renaming, so switching back later shows whether
    // the first side's name follows the rename.
    processor.switchCompareSide();
    // The load count before renaming; an equal count afterwards means the rename reloaded nothing.
    const auto loads = processor.currentSettings().plate.changeCounter;

    ASSERT_TRUE (processor.renameUserPreset ("Old", "New").wasOk());
    EXPECT_EQ (processor.currentUserPresetName(), "New");
    EXPECT_EQ (processor.currentSettings().plate.changeCounter, loads) << "the sound plays on untouched";
    ASSERT_NE (processor.userPresets().find ("New"), nullptr);
    EXPECT_EQ (processor.userPresets().find ("Old"), nullptr);

    processor.switchCompareSide();
    EXPECT_EQ (processor.currentUserPresetName(), "New") << "side A showed it too";
}
