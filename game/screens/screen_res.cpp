/*
 * Builds scenes and texture lists on the heap from the raw data of bank entries. Both loaders look
 * the data up through EntryData, build the object, check that it is usable and delete it again if
 * not, so a caller gets either a usable object that it must delete or null after a warning.
 */
#include "game/screens/screen_res.h"

#include "framework/ko_print.h"
#include "game/bank/data_bank.h"
#include "game/sprite/scne_anim.h"
#include "scene/scne_data.h"

namespace {

// Writes the size in every case; it is 0 whenever the result is null.
const void* EntryData(int32_t bank, int32_t item, uint32_t* size) {
    XgHandle* entry = CDataBank::GetEntry(bank, item);
    const void* data = entry ? CBankData::GetData(entry) : nullptr;
    *size = data ? CBankData::GetDataSize(entry) : 0;
    return data;
}

}  // namespace

ScneScene* ScreenNewScene(int32_t bank, int32_t item, const char* who) {
    uint32_t size = 0;
    const void* data = EntryData(bank, item, &size);
    if (!data) {
        KoPrintWarning("%s: bank %d has no scene at entry %d; that item is left out", who, bank, item);
        return nullptr;
    }
    auto* scene = new ScneScene(data, size);
    // The constructor returns no error, so a scene without layers or animations counts as
    // unreadable.
    if (scene->GetLayerCount() <= 0 || scene->GetAnimationCount() <= 0) {
        KoPrintWarning("%s: bank %d entry %d is not a readable scene; that item is left out", who, bank, item);
        delete scene;
        return nullptr;
    }
    return scene;
}

CScneTexList* ScreenNewTexList(int32_t bank, int32_t texList, int32_t image, const char* who) {
    uint32_t size = 0;
    const void* data = EntryData(bank, texList, &size);
    if (!data) {
        KoPrintWarning("%s: bank %d has no texture list at entry %d", who, bank, texList);
        return nullptr;
    }
    auto* list = new CScneTexList;
    if (!list->Load(data, size)) {
        KoPrintWarning("%s: bank %d entry %d is not a readable texture list", who, bank, texList);
        delete list;
        return nullptr;
    }
    list->SetImage(CDataBank::GetEntry(bank, image));
    return list;
}

// Builds and deletes a whole scene for the answer, so it costs as much as a load.
bool ScreenHasScene(int32_t bank, int32_t item, const char* who) {
    ScneScene* scene = ScreenNewScene(bank, item, who);
    delete scene;
    return scene != nullptr;
}
