// ds_set_precision, ds_exists and the ds_list_* and ds_map_* built-ins.
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_String.h"
#include "Files/Function/Function_Data_Structures_Internal.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"

void DsSetText(RValue& result, char* text) {
    RValue_Release(&result);
    RValue_InitString(&result, text ? text : "");
    MemoryManager_Free(text);
}

namespace {

bool LegacyArgument(int argc, RValue* args) { return argc == 3 && Arg_GetInt32(args, 2) > 0; }

CDS_List* ListArg(RValue* args, int32_t i, int32_t* index = nullptr) { return DsArg(g_DsLists, DS_TAG_LIST, args, i, index); }
CDS_Map* MapArg(RValue* args, int32_t i, int32_t* index = nullptr) { return DsArg(g_DsMaps, DS_TAG_MAP, args, i, index); }

// The nesting marks of the add/replace built-ins go into the argument itself: bits 28 to 31
// cleared, then the list or map bit set.
void MarkArgument(RValue* value, uint32_t mark) { value->kind = (value->kind & 0x0FFFFFFFu) | mark; }

DS_BUILTIN(ds_set_precision) { DS_SetPrecision(Arg_GetReal(args, 0)); }

DS_BUILTIN(ds_exists) {
    RValue_AssignBool(&result, 0);
    if (RValue_Kind(&args[0]) == VALUE_UNDEFINED) return;
    DsMutexLock lock;
    int32_t type = Arg_GetInt32(args, 1);
    static const int32_t kTags[] = {0, DS_TAG_MAP, DS_TAG_LIST, DS_TAG_STACK, DS_TAG_QUEUE, DS_TAG_GRID, DS_TAG_PRIORITY};
    int32_t index = -1;
    if (RValue_Kind(&args[0]) == VALUE_REF) {
        if (type < 1 || type > 6 || Ref_Tag(args[0].v64) != kTags[type]) return;
        index = Ref_Index(args[0].v64);
    } else {
        index = Arg_GetInt32(args, 0);
    }
    bool live = false;
    switch (type) {
    case DS_TYPE_MAP: live = g_DsMaps.Get(index); break;
    case DS_TYPE_LIST: live = g_DsLists.Get(index); break;
    case DS_TYPE_STACK: live = g_DsStacks.Get(index); break;
    case DS_TYPE_QUEUE: live = g_DsQueues.Get(index); break;
    case DS_TYPE_GRID: live = g_DsGrids.Get(index); break;
    case DS_TYPE_PRIORITY: live = g_DsPriorities.Get(index); break;
    default: break;
    }
    RValue_AssignBool(&result, live);
}

// --- Lists -----------------------------------------------------------------------------------

DS_BUILTIN(ds_list_create) {
    DsMutexLock lock;
    int32_t index = AllocDsListIndex();
    g_DsLists.items[index] = new CDS_List();
    DsSetHandle(result, DS_TAG_LIST, index);
}

DS_BUILTIN(ds_list_destroy) {
    int32_t index = -1;
    if (DsArg(g_DsLists, DS_TAG_LIST, args, 0, &index, false)) DsList_DestroyIndex(index);
}

DS_BUILTIN(ds_list_clear) {
    DsMutexLock lock;
    if (CDS_List* list = ListArg(args, 0)) list->Clear();
}

DS_BUILTIN(ds_list_copy) {
    CDS_List* to = ListArg(args, 0);
    CDS_List* from = ListArg(args, 1);
    if (to && from) to->Assign(from);
}

DS_BUILTIN(ds_list_size) {
    if (CDS_List* list = ListArg(args, 0)) RValue_AssignReal(&result, list->Size());
}

DS_BUILTIN(ds_list_empty) {
    if (CDS_List* list = ListArg(args, 0)) RValue_AssignReal(&result, list->IsEmpty() ? 1 : 0);
}

DS_BUILTIN(ds_list_add) {
    if (argc < 2) return;
    if (CDS_List* list = ListArg(args, 0))
        for (int i = 1; i < argc; ++i) list->Add(&args[i]);
}

DS_BUILTIN(ds_list_insert) {
    CDS_List* list = ListArg(args, 0);
    int32_t position = Arg_GetInt32(args, 1);
    if (list) list->Insert(position, &args[2]);
}

DS_BUILTIN(ds_list_replace) {
    CDS_List* list = ListArg(args, 0);
    int32_t position = Arg_GetInt32(args, 1);
    if (list) list->Replace(position, &args[2]);
}

DS_BUILTIN(ds_list_delete) {
    CDS_List* list = ListArg(args, 0);
    int32_t position = Arg_GetInt32(args, 1);
    if (list) list->Delete(position);
}

DS_BUILTIN(ds_list_find_index) {
    if (CDS_List* list = ListArg(args, 0)) RValue_AssignReal(&result, list->FindIndex(&args[1]));
}

RValue* ListItemArg(RValue* args) {
    CDS_List* list = ListArg(args, 0);
    int32_t position = Arg_GetInt32(args, 1);
    return list ? list->GetItem(position) : nullptr;
}

DS_BUILTIN(ds_list_find_value) {
    if (RValue* item = ListItemArg(args)) DsCopyOut(result, item);
}

DS_BUILTIN(ds_list_is_map) {
    if (RValue* item = ListItemArg(args)) RValue_AssignBool(&result, (item->kind & DS_MARK_MAP) != 0);
}

DS_BUILTIN(ds_list_is_list) {
    if (RValue* item = ListItemArg(args)) RValue_AssignBool(&result, (item->kind & DS_MARK_LIST) != 0);
}

void MarkItem(RValue& result, RValue* args, uint32_t mark) {
    RValue_AssignReal(&result, -1);
    if (RValue* item = ListItemArg(args)) {
        item->kind |= mark;
        DsCopyOut(result, item);
    }
}

DS_BUILTIN(ds_list_mark_as_list) { MarkItem(result, args, DS_MARK_LIST); }
DS_BUILTIN(ds_list_mark_as_map) { MarkItem(result, args, DS_MARK_MAP); }

DS_BUILTIN(ds_list_sort) {
    CDS_List* list = ListArg(args, 0);
    bool ascending = Arg_GetBool(args, 1);
    if (list) list->Sort(ascending);
}

DS_BUILTIN(ds_list_shuffle) {
    if (CDS_List* list = ListArg(args, 0)) list->Shuffle();
}

DS_BUILTIN(ds_list_write) {
    if (CDS_List* list = ListArg(args, 0)) DsSetText(result, list->WriteToString());
}

DS_BUILTIN(ds_list_read) {
    CDS_List* list = ListArg(args, 0);
    const char* text = Arg_GetString(args, 1);
    bool legacy = LegacyArgument(argc, args);
    if (list) list->ReadFromString(text, legacy);
}

DS_BUILTIN(ds_list_set) {
    int32_t index = -1;
    CDS_List* list = ListArg(args, 0, &index);
    int32_t position = Arg_GetInt32(args, 1);
    if (!list) return;
    if (position < 0) {
        ReportWarning("LIST %d index is negative (%d)\n", index, position);
        return;
    }
    list->Set(position, &args[2], nullptr);
}

DS_BUILTIN(ds_list_set_post) {
    CDS_List* list = ListArg(args, 0);
    int32_t position = Arg_GetInt32(args, 1);
    if (!list) return;
    list->Set(position, &args[2], &result);
    result.kind &= 0x00FFFFFFu;
}

DS_BUILTIN(ds_list_set_pre) {
    CDS_List* list = ListArg(args, 0);
    int32_t position = Arg_GetInt32(args, 1);
    if (!list) return;
    list->Set(position, &args[2], nullptr);
    if (RValue* stored = list->GetItem(position)) DsCopyOut(result, stored);
}

// --- Maps (every one under the DsMutex) ------------------------------------------------------

DS_BUILTIN(ds_map_create) {
    DsMutexLock lock;
    CDS_Map* map = argc == 1 ? new CDS_Map(Arg_GetInt32(args, 0)) : new CDS_Map();
    int32_t index = AllocDsMapIndex();
    g_DsMaps.items[index] = map;
    DsSetHandle(result, DS_TAG_MAP, index);
}

DS_BUILTIN(ds_map_destroy) {
    DsMutexLock lock;
    int32_t index = Arg_GetRefIndex(args, 0, DS_TAG_MAP, g_DsMaps.count, nullptr, false, false);
    if (index < 0 || index >= g_DsMaps.count) return;
    if (!g_DsMaps.items[index]) {
        ReportWarning("ds_map_destroy::Attempting to destroy a dsmap that is already null at index %d\n", index);
        return;
    }
    DsMap_DestroyIndex(index);
}

DS_BUILTIN(ds_map_clear) {
    DsMutexLock lock;
    if (CDS_Map* map = MapArg(args, 0)) map->Clear();
}

DS_BUILTIN(ds_map_copy) {
    DsMutexLock lock;
    CDS_Map* to = MapArg(args, 0);
    CDS_Map* from = MapArg(args, 1);
    if (to && from) to->Assign(from);
}

DS_BUILTIN(ds_map_size) {
    DsMutexLock lock;
    if (CDS_Map* map = MapArg(args, 0)) RValue_AssignReal(&result, map->Size());
}

DS_BUILTIN(ds_map_empty) {
    DsMutexLock lock;
    if (CDS_Map* map = MapArg(args, 0)) RValue_AssignReal(&result, map->IsEmpty() ? 1 : 0);
}

DS_BUILTIN(ds_map_add) {
    DsMutexLock lock;
    RValue_AssignReal(&result, 0);
    int32_t index = -1;
    CDS_Map* map = MapArg(args, 0, &index);
    if (!map) {
        RaiseRuntimeError("Data structure with index %d, does not exist", index);
        return;
    }
    RValue_AssignReal(&result, map->Add(&args[1], &args[2]) ? 1 : 0);
}

DS_BUILTIN(ds_map_set) {
    DsMutexLock lock;
    if (CDS_Map* map = MapArg(args, 0)) map->Set(&args[1], &args[2], nullptr);
}

DS_BUILTIN(ds_map_set_pre) {
    DsMutexLock lock;
    CDS_Map* map = MapArg(args, 0);
    if (!map) return;
    DsCopyOut(result, &args[2]);
    map->Set(&args[1], &args[2], nullptr);
}

DS_BUILTIN(ds_map_set_post) {
    DsMutexLock lock;
    CDS_Map* map = MapArg(args, 0);
    if (!map) return;
    map->Set(&args[1], &args[2], &result);
    result.kind &= 0x00FFFFFFu;
}

void AddMarked(RValue& result, RValue* args, int32_t tag, uint32_t mark) {
    DsMutexLock lock;
    RValue_AssignReal(&result, 0);
    CDS_Map* map = MapArg(args, 0);
    bool live = tag == DS_TAG_LIST ? DsArg(g_DsLists, tag, args, 2) != nullptr : DsArg(g_DsMaps, tag, args, 2) != nullptr;
    if (!map || !live) return;
    MarkArgument(&args[2], mark);
    RValue_AssignReal(&result, map->Add(&args[1], &args[2]) ? 1 : 0);
}

DS_BUILTIN(ds_map_add_list) { AddMarked(result, args, DS_TAG_LIST, DS_MARK_LIST); }
DS_BUILTIN(ds_map_add_map) { AddMarked(result, args, DS_TAG_MAP, DS_MARK_MAP); }

DS_BUILTIN(ds_map_replace) {
    DsMutexLock lock;
    RValue_AssignReal(&result, 0);
    if (CDS_Map* map = MapArg(args, 0)) RValue_AssignReal(&result, map->Replace(&args[1], &args[2]) ? 1 : 0);
}

DS_BUILTIN(ds_map_replace_list) {
    DsMutexLock lock;
    RValue_AssignReal(&result, 0);
    CDS_Map* map = MapArg(args, 0);
    int32_t list = Arg_GetInt32(args, 2);
    if (!map) return;
    if (!g_DsLists.Get(list)) {
        RaiseRuntimeError("Invalid list index for value");
        return;
    }
    MarkArgument(&args[2], DS_MARK_LIST);
    RValue_AssignReal(&result, map->Replace(&args[1], &args[2]) ? 1 : 0);
}

DS_BUILTIN(ds_map_replace_map) {
    DsMutexLock lock;
    RValue_AssignReal(&result, 0);
    int32_t index = -1;
    CDS_Map* map = MapArg(args, 0, &index);
    int32_t value = Arg_GetInt32(args, 2);
    if (!map) return;
    if (value == index) {
        RaiseRuntimeError("Unable to use same map for replace");
        return;
    }
    if (!g_DsMaps.Get(value)) {
        RaiseRuntimeError("Invalid map index for value");
        return;
    }
    MarkArgument(&args[2], DS_MARK_MAP);
    RValue_AssignReal(&result, map->Replace(&args[1], &args[2]) ? 1 : 0);
}

DS_BUILTIN(ds_map_delete) {
    DsMutexLock lock;
    if (CDS_Map* map = MapArg(args, 0)) map->Delete(&args[1]);
}

DS_BUILTIN(ds_map_exists) {
    DsMutexLock lock;
    if (CDS_Map* map = MapArg(args, 0)) RValue_AssignReal(&result, map->Exists(&args[1]) ? 1 : 0);
}

MapEntry* EntryArg(RValue* args) {
    CDS_Map* map = MapArg(args, 0);
    return map ? map->Find(&args[1]) : nullptr;
}

DS_BUILTIN(ds_map_find_value) {
    DsMutexLock lock;
    if (MapEntry* e = EntryArg(args)) DsCopyOut(result, &e->value);
}

DS_BUILTIN(ds_map_is_map) {
    DsMutexLock lock;
    if (MapEntry* e = EntryArg(args)) RValue_AssignBool(&result, (e->value.kind & DS_MARK_MAP) != 0);
}

DS_BUILTIN(ds_map_is_list) {
    DsMutexLock lock;
    if (MapEntry* e = EntryArg(args)) RValue_AssignBool(&result, (e->value.kind & DS_MARK_LIST) != 0);
}

DS_BUILTIN(ds_map_find_first) {
    DsMutexLock lock;
    CDS_Map* map = MapArg(args, 0);
    if (MapEntry* e = map ? map->FindFirst() : nullptr) DsCopyOut(result, &e->key);
}

DS_BUILTIN(ds_map_find_last) {
    DsMutexLock lock;
    CDS_Map* map = MapArg(args, 0);
    if (MapEntry* e = map ? map->FindLast() : nullptr) DsCopyOut(result, &e->key);
}

DS_BUILTIN(ds_map_find_next) {
    DsMutexLock lock;
    CDS_Map* map = MapArg(args, 0);
    if (MapEntry* e = map ? map->FindNext(&args[1]) : nullptr) DsCopyOut(result, &e->key);
}

DS_BUILTIN(ds_map_find_previous) {
    DsMutexLock lock;
    CDS_Map* map = MapArg(args, 0);
    if (MapEntry* e = map ? map->FindPrevious(&args[1]) : nullptr) DsCopyOut(result, &e->key);
}

void MapToArray(RValue& result, int argc, RValue* args, bool keys) {
    DsMutexLock lock;
    RValue_AssignUndefined(&result);
    CDS_Map* map = MapArg(args, 0);
    if (!map) return;
    int32_t position = 0;
    if (argc >= 2) {
        if (RValue_Kind(&args[1]) != VALUE_ARRAY) {
            RaiseRuntimeError("expected array got %s\n", RValue_KindName(&args[1]));
            return;
        }
        RValue_Copy(&result, &args[1]);
        position = args[1].arr ? args[1].arr->length : 0;
    } else {
        RValue_MakeNewArray(&result);
    }
    map->ForEach([&](MapEntry* e) {
        RValue item;
        RValue_CopyInit(&item, keys ? &e->key : &e->value);
        item.kind &= 0x00FFFFFFu;
        RValue_WriteIndexed(&result, &item, nullptr, position++);
        RValue_Release(&item);
        return true;
    });
}

DS_BUILTIN(ds_map_keys_to_array) { MapToArray(result, argc, args, true); }
DS_BUILTIN(ds_map_values_to_array) { MapToArray(result, argc, args, false); }

DS_BUILTIN(ds_map_write) {
    DsMutexLock lock;
    if (CDS_Map* map = MapArg(args, 0)) DsSetText(result, map->WriteToString());
}

DS_BUILTIN(ds_map_read) {
    DsMutexLock lock;
    CDS_Map* map = MapArg(args, 0);
    const char* text = Arg_GetString(args, 1);
    if (argc == 3) Arg_GetInt32(args, 2); // checked, then unused: maps have no legacy form
    if (map) map->ReadFromString(text);
}

} // namespace

bool Fast_ds_map_add(int32_t map, const RValue* key, const RValue* value) {
    DsMutexLock lock;
    CDS_Map* target = g_DsMaps.Get(map);
    if (!target) {
        RaiseRuntimeError("Data structure with index %d, does not exist", map);
        return false;
    }
    return target->Add(key, value);
}

void DS_RegisterListMapBuiltins() {
    Function_Add("ds_set_precision", F_ds_set_precision, 1, false);
    Function_Add("ds_exists", F_ds_exists, 2, false);

    Function_Add("ds_list_create", F_ds_list_create, 0, false);
    Function_Add("ds_list_destroy", F_ds_list_destroy, 1, false);
    Function_Add("ds_list_clear", F_ds_list_clear, 1, false);
    Function_Add("ds_list_copy", F_ds_list_copy, 2, false);
    Function_Add("ds_list_size", F_ds_list_size, 1, false);
    Function_Add("ds_list_empty", F_ds_list_empty, 1, false);
    Function_Add("ds_list_add", F_ds_list_add, -1, false);
    Function_Add("ds_list_insert", F_ds_list_insert, 3, false);
    Function_Add("ds_list_replace", F_ds_list_replace, 3, false);
    Function_Add("ds_list_delete", F_ds_list_delete, 2, false);
    Function_Add("ds_list_find_index", F_ds_list_find_index, 2, false);
    Function_Add("ds_list_find_value", F_ds_list_find_value, 2, false);
    Function_Add("ds_list_is_map", F_ds_list_is_map, 2, false);
    Function_Add("ds_list_is_list", F_ds_list_is_list, 2, false);
    Function_Add("ds_list_mark_as_list", F_ds_list_mark_as_list, 2, false);
    Function_Add("ds_list_mark_as_map", F_ds_list_mark_as_map, 2, false);
    Function_Add("ds_list_sort", F_ds_list_sort, 2, false);
    Function_Add("ds_list_shuffle", F_ds_list_shuffle, 1, false);
    Function_Add("ds_list_write", F_ds_list_write, 1, false);
    Function_Add("ds_list_read", F_ds_list_read, 2, false);
    Function_Add("ds_list_set", F_ds_list_set, 3, false);
    Function_Add("ds_list_set_post", F_ds_list_set_post, 3, false);
    Function_Add("ds_list_set_pre", F_ds_list_set_pre, 3, false);

    Function_Add("ds_map_create", F_ds_map_create, 0, false);
    Function_Add("ds_map_destroy", F_ds_map_destroy, 1, false);
    Function_Add("ds_map_clear", F_ds_map_clear, 1, false);
    Function_Add("ds_map_copy", F_ds_map_copy, 2, false);
    Function_Add("ds_map_size", F_ds_map_size, 1, false);
    Function_Add("ds_map_empty", F_ds_map_empty, 1, false);
    Function_Add("ds_map_add", F_ds_map_add, 3, false);
    Function_Add("ds_map_set", F_ds_map_set, 3, false);
    Function_Add("ds_map_set_pre", F_ds_map_set_pre, 3, false);
    Function_Add("ds_map_set_post", F_ds_map_set_post, 3, false);
    Function_Add("ds_map_add_list", F_ds_map_add_list, 3, false);
    Function_Add("ds_map_add_map", F_ds_map_add_map, 3, false);
    Function_Add("ds_map_replace", F_ds_map_replace, 3, false);
    Function_Add("ds_map_replace_list", F_ds_map_replace_list, 3, false);
    Function_Add("ds_map_replace_map", F_ds_map_replace_map, 3, false);
    Function_Add("ds_map_delete", F_ds_map_delete, 2, false);
    Function_Add("ds_map_exists", F_ds_map_exists, 2, false);
    Function_Add("ds_map_find_value", F_ds_map_find_value, 2, false);
    Function_Add("ds_map_is_map", F_ds_map_is_map, 2, false);
    Function_Add("ds_map_is_list", F_ds_map_is_list, 2, false);
    Function_Add("ds_map_find_first", F_ds_map_find_first, 1, false);
    Function_Add("ds_map_find_last", F_ds_map_find_last, 1, false);
    Function_Add("ds_map_find_next", F_ds_map_find_next, 2, false);
    Function_Add("ds_map_find_previous", F_ds_map_find_previous, 2, false);
    Function_Add("ds_map_keys_to_array", F_ds_map_keys_to_array, -1, false);
    Function_Add("ds_map_values_to_array", F_ds_map_values_to_array, -1, false);
    Function_Add("ds_map_write", F_ds_map_write, 1, false);
    Function_Add("ds_map_read", F_ds_map_read, 2, false);
}
