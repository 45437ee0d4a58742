/*
 * Ties a base's record to its objects in the scene. Once Init has set the viewer, the editor and
 * the blocks child, on_update watches the distance and, on entering range, shows the blocks and
 * starts BlockLoader. The loader has the editor make an object for each record not yet in m_built,
 * or asks the online store when the list is empty; BaseLoadedFromDatabase then fills the list and
 * starts it again.
 */
#include "bases/base_object.h"

#include <algorithm>

#include "bases/base_building.h"
#include "bases/base_rules.h"
#include "platform/log.h"

void base_object::Init(std::shared_ptr<BaseData> data, platform::object* viewer, base_building& editor) {
    base_data = std::move(data);
    player = viewer;
    m_editor = &editor;
    blocks_root = owner().find_child("blocks");
}

void base_object::AddBlock(std::shared_ptr<BaseBlock> b) {
    if (base_data && b) base_data->blocks.push_back(std::move(b));
}

void base_object::RemoveBlock(const BaseBlock& b) {
    // The set is keyed by address, so the entry goes first: erasing the record below may destroy
    // b.
    m_built.erase(&b);
    if (!base_data) return;
    std::erase_if(base_data->blocks, [&](const std::shared_ptr<BaseBlock>& r) { return r.get() == &b; });
}

void base_object::BaseLoadedFromDatabase(const BaseData* d) {
    if (!d) {
        platform::log_error("BaseLoadError!!!");
        return;
    }
    base_building* editor = m_editor.get();
    const GameSave* save = editor && editor->saves ? editor->saves->GetGameSave() : nullptr;
    const BaseInfo* own = info();
    if (!base_data || (own && save && IsOwnBase(*own, save->user_id.value_or("")))) return;
    base_data->blocks = d->blocks;
    start_routine(BlockLoader());
}

void base_object::OpenTerminal() {
    if (base_building* e = m_editor.get()) e->OpenBasePoint(*this);
}

void base_object::on_update(float) {
    const platform::object* viewer = player.get();
    platform::object* root = blocks_root.get();
    base_building* editor = m_editor.get();
    if (!viewer || !root || !editor) return;
    const float d = glm::distance(viewer->position(), owner().position());
    // Acts only on crossing the limit. With 500, 499 shows the base and 501 hides it, while
    // exactly 500 changes nothing.
    if (!is_paint && d < base_paint_dist) {
        is_paint = true;
        root->set_active(true);
        editor->SetCurBase(this);
        start_routine(BlockLoader());
    } else if (is_paint && d > base_paint_dist) {
        is_paint = false;
        root->set_active(false);
        // Another base may have become current meanwhile; leaving this one must not clear that.
        if (editor->GetCurBase() == this) editor->SetCurBase(nullptr);
    }
}

platform::routine base_object::BlockLoader() {
    co_await platform::wait_seconds{first_block_delay};
    // Checked after the wait, so a second loader started by a quick return ends here while the
    // first is running.
    if (m_loading || !base_data) co_return;
    base_building* editor = m_editor.get();
    if (!editor) co_return;
    if (base_data->blocks.empty()) {
        // The online store is the only other source, and never for own bases.
        const GameSave* save = editor->saves ? editor->saves->GetGameSave() : nullptr;
        if (const BaseInfo* i = info(); i && save && FetchBlocksOnline(*i, save->user_id.value_or(""))) {
            platform::log_info("base '" + i->name.value_or("") + "': its blocks wait for the online store");
            if (editor->fetch_blocks) editor->fetch_blocks(*i);
        }
        co_return;
    }
    m_loading = true;
    editor->SetCurBase(this);
    // A copy: placing or deleting while this runs changes the record's list.
    const std::vector<std::shared_ptr<BaseBlock>> records = base_data->blocks;
    for (const std::shared_ptr<BaseBlock>& r : records) {
        if (!r || m_built.contains(r.get())) continue;
        // The copy keeps deleted records alive, so each is looked up again before an object is
        // made for it.
        if (std::ranges::none_of(base_data->blocks, [&](const auto& b) { return b == r; })) continue;
        // The editor may have gone during the wait, so the pointer is fetched anew each round.
        editor = m_editor.get();
        if (!editor) break;
        editor->CreateBlockObject(r, *this);
        // At 0.05 s a block, 100 blocks take at least 5 s.
        co_await platform::wait_seconds{block_interval};
    }
    platform::log_info(platform::cat("base '", info() ? info()->name.value_or("") : "", "': ", m_built.size(),
                                     " blocks built"));
    co_await platform::wait_seconds{1.0f};
    m_loading = false;
}
