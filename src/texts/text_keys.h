#pragma once
// Every enumeration that keys a text table, with its value names. The
// enumerations belong to the subsystems that raise them; the texts module
// only reads them. Those stored in the save come from save/save_enums.h and
// are mapped to text_key here; the others are declared in headers named after
// their owners (notifications, planets, tasks, sound) so they can move there
// unchanged when those subsystems are built.

#include "save/notification_enums.h"
#include "save/planet_enums.h"
#include "save/save_enums.h"
#include "save/sound_enums.h"
#include "save/task_enums.h"
#include "save/text_key.h"
#include "texts/world_labels.h"

#define VELMORA_TEXT_KEY_FROM_SAVE(E) \
    template <>                       \
    struct text_key<E> : save_enum<E> {};
VELMORA_SAVE_ENUMS(VELMORA_TEXT_KEY_FROM_SAVE)
#undef VELMORA_TEXT_KEY_FROM_SAVE

// The name lists above are written by hand beside their enumerations; a
// value added without its name would shift every key after it.
static_assert(text_key_count<AlertType>() == static_cast<std::size_t>(AlertType::building_max_dist) + 1);
static_assert(text_key_count<PlaceInfoType>() == static_cast<std::size_t>(PlaceInfoType::space_system) + 1);
static_assert(text_key_count<AtmosphereType>() ==
              static_cast<std::size_t>(AtmosphereType::electromagnetic) + 1);
static_assert(text_key_count<ResourseObjectType>() ==
              static_cast<std::size_t>(ResourseObjectType::gas_flower) + 1);
static_assert(text_key_count<CustomTaskType>() ==
              static_cast<std::size_t>(CustomTaskType::open_space_map) + 1);
static_assert(text_key_count<VoiceType>() == static_cast<std::size_t>(VoiceType::health_critical) + 1);
static_assert(text_key_count<WorldLabel>() == static_cast<std::size_t>(WorldLabel::remove_message) + 1);
