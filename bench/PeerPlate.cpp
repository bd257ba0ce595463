#include "PeerPlate.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/resize-port/resize-port.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
constexpr const char* pluginUri = "urn:dragonfly:plate";
// Only Debian's bundle is loaded, not every bundle on the LV2 path, so that no other plug-in's
// description is read and the peer is always the packaged one.
constexpr const char* bundlePath = "/usr/lib/lv2/DragonflyPlateReverb.lv2/";
constexpr std::size_t defaultAtomCapacity = 8192;

using Node = std::unique_ptr<LilvNode, decltype (&lilv_node_free)>;
using AtomBuffer = std::vector<std::uint64_t>; // 64-bit words keep atoms aligned as LV2 requires

Node uriNode (LilvWorld* world, const char* uri)
{
    return { lilv_new_uri (world, uri), &lilv_node_free };
}

std::runtime_error failure (const std::string& what)
{
    return std::runtime_error ("Dragonfly Plate (" + std::string (pluginUri) + ") " + what);
}
} // namespace

// Everything the plug-in is handed holds this object's address, so it never moves.
struct PeerPlate::Host
{
    Host (double sampleRate, int blockSize);
    ~Host();

    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri);
    // Work runs at once on the calling thread, as a host does when rendering offline; nothing the
    // benchmark sends asks for any.
    static LV2_Worker_Status scheduleWork (LV2_Worker_Schedule_Handle handle, std::uint32_t size, const void* data);
    static LV2_Worker_Status respond (LV2_Worker_Respond_Handle handle, std::uint32_t size, const void* data);

    void checkRequiredFeatures (const LilvPlugin* plugin) const;
    void connectPorts (const LilvPlugin* plugin);
    void run();

    std::unique_ptr<LilvWorld, decltype (&lilv_world_free)> world;
    std::vector<std::string> mappedUris;
    LV2_URID_Map uridMap;
    LV2_Worker_Schedule workSchedule;
    std::int32_t blockLength;
    float sampleRateOption;
    LV2_URID chunkType;
    LV2_Options_Option options[4];
    LV2_Feature mapFeature, scheduleFeature, optionsFeature, boundedBlockFeature;
    const LV2_Feature* features[5];

    std::array<std::vector<float>, 2> inputs, outputs;
    std::vector<float> controlValues;
    std::vector<AtomBuffer> atomInputs, atomOutputs;

    std::unique_ptr<LilvInstance, decltype (&lilv_instance_free)> instance;
    const LV2_Worker_Interface* worker = nullptr;
};

PeerPlate::Host::Host (double sampleRate, int blockSize)
    : world (lilv_world_new(), &lilv_world_free),
      uridMap { this, &Host::map },
      workSchedule { this, &Host::scheduleWork },
      blockLength (blockSize),
      sampleRateOption ((float) sampleRate),
      chunkType (map (this, LV2_ATOM__Chunk)),
      mapFeature { LV2_URID__map, &uridMap },
      scheduleFeature { LV2_WORKER__schedule, &workSchedule },
      optionsFeature { LV2_OPTIONS__options, options },
      boundedBlockFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr },
      features { &mapFeature, &scheduleFeature, &optionsFeature, &boundedBlockFeature, nullptr },
      inputs { std::vector<float> ((size_t) blockSize), std::vector<float> ((size_t) blockSize) },
      outputs { std::vector<float> ((size_t) blockSize), std::vector<float> ((size_t) blockSize) },
      instance (nullptr, &lilv_instance_free)
{
    const auto option = [this] (const char* key, std::uint32_t size, const char* type, const void* value)
    { return LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, map (this, key), size, map (this, type), value }; };
    options[0] = option (LV2_BUF_SIZE__nominalBlockLength, sizeof (blockLength), LV2_ATOM__Int, &blockLength);
    options[1] = option (LV2_BUF_SIZE__maxBlockLength, sizeof (blockLength), LV2_ATOM__Int, &blockLength);
    options[2] = option (LV2_PARAMETERS__sampleRate, sizeof (sampleRateOption), LV2_ATOM__Float, &sampleRateOption);
    options[3] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };

    // lilv reports a missing bundle on standard error; the message thrown below says it better.
    if (std::filesystem::is_directory (bundlePath))
        lilv_world_load_bundle (world.get(),
                                Node (lilv_new_file_uri (world.get(), nullptr, bundlePath), &lilv_node_free).get());
    const auto* plugin =
        lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world.get()), uriNode (world.get(), pluginUri).get());
    if (plugin == nullptr)
        throw failure (std::string ("is not installed: install Debian's package ") + package
                       + " (scripts/install-deps does)");

    checkRequiredFeatures (plugin);
    instance.reset (lilv_plugin_instantiate (plugin, sampleRate, features));
    if (instance == nullptr)
        throw failure ("could not be instantiated at " + std::to_string (sampleRate) + " Hz");
    worker = static_cast<const LV2_Worker_Interface*> (
        lilv_instance_get_extension_data (instance.get(), LV2_WORKER__interface));

    connectPorts (plugin);
    lilv_instance_activate (instance.get());
}

PeerPlate::Host::~Host()
{
    if (instance != nullptr)
        lilv_instance_deactivate (instance.get());
}

void PeerPlate::Host::checkRequiredFeatures (const LilvPlugin* plugin) const
{
    const std::unique_ptr<LilvNodes, decltype (&lilv_nodes_free)> required (lilv_plugin_get_required_features (plugin),
                                                                            &lilv_nodes_free);
    LILV_FOREACH (nodes, i, required.get())
    {
        const auto* uri = lilv_node_as_uri (lilv_nodes_get (required.get(), i));
        if (std::none_of (std::begin (features), std::end (features) - 1,
                          [uri] (auto* feature) { return std::strcmp (feature->URI, uri) == 0; }))
            throw failure (std::string ("requires the feature ") + uri + ", which this host does not provide");
    }
}

void PeerPlate::Host::connectPorts (const LilvPlugin* plugin)
{
    const auto numPorts = lilv_plugin_get_num_ports (plugin);
    std::vector<float> defaults (numPorts);
    lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());
    controlValues.resize (numPorts);

    const auto audioClass = uriNode (world.get(), LV2_CORE__AudioPort);
    const auto controlClass = uriNode (world.get(), LV2_CORE__ControlPort);
    const auto atomClass = uriNode (world.get(), LV2_ATOM__AtomPort);
    const auto inputClass = uriNode (world.get(), LV2_CORE__InputPort);
    const auto minimumSize = uriNode (world.get(), LV2_RESIZE_PORT__minimumSize);

    // Buffers are all made before any is connected, since growing the lists may move them.
    std::vector<std::uint32_t> audioInputs, audioOutputs, atomInputPorts, atomOutputPorts;
    for (std::uint32_t index = 0; index < numPorts; ++index)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, index);
        const bool isInput = lilv_port_is_a (plugin, port, inputClass.get());
        if (lilv_port_is_a (plugin, port, audioClass.get()))
        {
            (isInput ? audioInputs : audioOutputs).push_back (index);
        }
        else if (lilv_port_is_a (plugin, port, controlClass.get()))
        {
            controlValues[index] = std::isnan (defaults[index]) ? 0.0f : defaults[index];
            lilv_instance_connect_port (instance.get(), index, &controlValues[index]);
        }
        else if (lilv_port_is_a (plugin, port, atomClass.get()))
        {
            const Node declared (lilv_port_get (plugin, port, minimumSize.get()), &lilv_node_free);
            const auto bytes =
                declared != nullptr ? (std::size_t) lilv_node_as_int (declared.get()) : defaultAtomCapacity;
            (isInput ? atomInputs : atomOutputs).emplace_back ((bytes + 7) / 8);
            (isInput ? atomInputPorts : atomOutputPorts).push_back (index);
        }
        else
        {
            throw failure ("has port " + std::to_string (index) + " of a kind this host does not connect");
        }
    }
    if (audioInputs.size() != inputs.size() || audioOutputs.size() != outputs.size())
        throw failure ("is not a stereo in, stereo out plug-in");

    for (size_t channel = 0; channel < inputs.size(); ++channel)
    {
        lilv_instance_connect_port (instance.get(), audioInputs[channel], inputs[channel].data());
        lilv_instance_connect_port (instance.get(), audioOutputs[channel], outputs[channel].data());
    }

    const auto sequenceType = map (this, LV2_ATOM__Sequence);
    for (size_t i = 0; i < atomInputs.size(); ++i)
    {
        // An empty sequence: no events reach the plug-in.
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (atomInputs[i].data());
        sequence->atom = { sizeof (LV2_Atom_Sequence_Body), sequenceType };
        sequence->body = { 0, 0 };
        lilv_instance_connect_port (instance.get(), atomInputPorts[i], sequence);
    }
    for (size_t i = 0; i < atomOutputs.size(); ++i)
        lilv_instance_connect_port (instance.get(), atomOutputPorts[i], atomOutputs[i].data());
}

void PeerPlate::Host::run()
{
    // The plug-in shrinks an output sequence to what it wrote; LV2 has the host offer the whole
    // buffer again before every run.
    for (auto& buffer : atomOutputs)
        *reinterpret_cast<LV2_Atom*> (buffer.data()) = { (std::uint32_t) (buffer.size() * 8 - sizeof (LV2_Atom)),
                                                         chunkType };
    lilv_instance_run (instance.get(), (std::uint32_t) blockLength);
}

LV2_URID PeerPlate::Host::map (LV2_URID_Map_Handle handle, const char* uri)
{
    auto& uris = static_cast<Host*> (handle)->mappedUris;
    const auto found = std::find (uris.begin(), uris.end(), uri);
    if (found != uris.end())
        return (LV2_URID) (found - uris.begin() + 1);
    uris.emplace_back (uri);
    return (LV2_URID) uris.size();
}

LV2_Worker_Status PeerPlate::Host::scheduleWork (LV2_Worker_Schedule_Handle handle, std::uint32_t size,
                                                 const void* data)
{
    const auto& self = *static_cast<Host*> (handle);
    if (self.worker == nullptr)
        return LV2_WORKER_ERR_UNKNOWN;
    return self.worker->work (lilv_instance_get_handle (self.instance.get()), &Host::respond, handle, size, data);
}

LV2_Worker_Status PeerPlate::Host::respond (LV2_Worker_Respond_Handle handle, std::uint32_t size, const void* data)
{
    const auto& self = *static_cast<Host*> (handle);
    if (self.worker->work_response == nullptr)
        return LV2_WORKER_SUCCESS;
    return self.worker->work_response (lilv_instance_get_handle (self.instance.get()), size, data);
}

PeerPlate::PeerPlate (double sampleRate, int blockSize) : host (std::make_unique<Host> (sampleRate, blockSize)) {}

PeerPlate::~PeerPlate() = default;

float* PeerPlate::getInput (int channel)
{
    return host->inputs[(size_t) channel].data();
}

const float* PeerPlate::getOutput (int channel) const
{
    return host->outputs[(size_t) channel].data();
}

void PeerPlate::run()
{
    host->run();
}
