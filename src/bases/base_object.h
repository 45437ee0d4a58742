#pragma once
// One base of the current system in the scene, under its planet's "bases"
// child. Its blocks exist only while the viewer is within
// `base_paint_dist`: the first approach builds them one by one (a second
// after coming into range, then one every 0.05 s) so that a large base
// never stalls a frame; leaving the range hides them, coming back shows
// them again without building them twice. Entering the range makes the
// base the editor's current one, leaving it clears that.
//
// Every block object is linked to its own record in the base's `blocks`,
// so deleting a loaded block removes exactly that record. Main thread only.

#include <memory>
#include <unordered_set>

#include "platform/routine.h"
#include "platform/scene.h"
#include "save/save_records.h"

class base_building;

class base_object final : public platform::component {
public:
    std::shared_ptr<BaseData> base_data;  // the save's record for own bases
    platform::weak<platform::object> player;
    float base_paint_dist = 500.0f;
    bool is_paint = false;
    platform::weak<platform::object> blocks_root;
    float first_block_delay = 1.0f;
    float block_interval = 0.05f;

    void Init(std::shared_ptr<BaseData> data, platform::object* viewer, base_building& editor);

    void AddBlock(std::shared_ptr<BaseBlock> b);
    void RemoveBlock(const BaseBlock& b);
    BaseData* GetBaseData() const { return base_data.get(); }
    platform::object* GetBlocksRoot() const { return blocks_root.get(); }
    const BaseInfo* info() const { return base_data ? base_data->base_info.get() : nullptr; }
    // The online store's answer to a block request: the blocks of `d`
    // replace the record's, and the loader runs again. Ignored for the
    // player's own bases, whose record in the save alone decides their blocks.
    void BaseLoadedFromDatabase(const BaseData* d);
    // The base point was used: the editor opens the terminal for this base.
    void OpenTerminal();

    // Block objects made so far (loaded or placed).
    std::size_t built_blocks() const { return m_built.size(); }
    // The loader is building blocks.
    bool loading() const { return m_loading; }
    // A placed or loaded block object now stands for record `b`.
    void BlockBuilt(const BaseBlock& b) { m_built.insert(&b); }

    void on_update(float dt) override;

private:
    platform::routine BlockLoader();
    platform::weak<base_building> m_editor;
    std::unordered_set<const BaseBlock*> m_built;
    bool m_loading = false;
};
