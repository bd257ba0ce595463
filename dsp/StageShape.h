#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <type_traits>
#include <utility>

// The one shape every stage of the chain has, so that a stage can be swapped, tested or
// benchmarked the same way as any other: prepare for a rate and a largest block, reset its
// memory, and process one block in place. A stage that listens to a second signal (the
// ducker's key, the engine's send) takes it as a second, read-only buffer.
namespace stage_shape
{
template <typename Stage, typename = void>
struct isPreparable : std::false_type
{};

template <typename Stage>
struct isPreparable<
    Stage, std::void_t<decltype (std::declval<Stage&>().prepare (std::declval<const juce::dsp::ProcessSpec&>())),
                       decltype (std::declval<Stage&>().reset())>> : std::true_type
{};

template <typename Stage, typename = void>
struct processesInPlace : std::false_type
{};

template <typename Stage>
struct processesInPlace<
    Stage, std::void_t<decltype (std::declval<Stage&>().process (std::declval<juce::AudioBuffer<float>&>()))>>
    : std::true_type
{};

template <typename Stage, typename = void>
struct processesWithSecondInput : std::false_type
{};

template <typename Stage>
struct processesWithSecondInput<
    Stage, std::void_t<decltype (std::declval<Stage&>().process (std::declval<juce::AudioBuffer<float>&>(),
                                                                 std::declval<const juce::AudioBuffer<float>&>()))>>
    : std::true_type
{};
} // namespace stage_shape

template <typename Stage>
constexpr bool isStage = stage_shape::isPreparable<Stage>::value&& stage_shape::processesInPlace<Stage>::value;

template <typename Stage>
constexpr bool isKeyedStage =
    stage_shape::isPreparable<Stage>::value&& stage_shape::processesWithSecondInput<Stage>::value;
