// The ds_stack_*, ds_queue_* and ds_priority_* built-ins (main thread only, no lock). A popped
// or dequeued value leaves its structure: the result takes over the structure's reference.
#include "Files/Base/GC_Main.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Data_Structures_Internal.h"
#include "Files/Support/Support_Data_Structures.h"

namespace {

CDS_Stack* StackArg(RValue* args, int32_t i, int32_t* index = nullptr) {
    return DsArg(g_DsStacks, DS_TAG_STACK, args, i, index);
}
CDS_Queue* QueueArg(RValue* args, int32_t i, int32_t* index = nullptr) {
    return DsArg(g_DsQueues, DS_TAG_QUEUE, args, i, index);
}
CDS_Priority* PriorityArg(RValue* args, int32_t i, int32_t* index = nullptr) {
    return DsArg(g_DsPriorities, DS_TAG_PRIORITY, args, i, index);
}

void MoveOut(RValue& result, RValue* slot) {
    RValue_Release(&result);
    result = *slot;
    if (RValue_Kind(&result) == VALUE_OBJECT) GC_WriteBarrier(GC_CurrentContainer(), result.obj);
    slot->v64 = 0;
    slot->flags = 0;
    slot->kind = VALUE_REAL;
}

void Peek(RValue& result, const RValue* slot) {
    if (!slot) return;
    RValue_Release(&result);
    RValue_Copy(&result, slot);
}

template <typename T>
void Create(RValue& result, DsTable<T>& table, int32_t tag) {
    int32_t index = table.Alloc();
    table.items[index] = new T();
    DsSetHandle(result, tag, index);
}

template <typename T>
void Destroy(RValue* args, DsTable<T>& table, int32_t tag) {
    int32_t index = -1;
    T* item = DsArg(table, tag, args, 0, &index);
    if (!item) return;
    table.items[index] = nullptr;
    delete item;
}

template <typename T>
void Copy(RValue* args, DsTable<T>& table, int32_t tag) {
    T* to = DsArg(table, tag, args, 0);
    T* from = DsArg(table, tag, args, 1);
    if (to && from) to->Assign(from);
}

DS_BUILTIN(ds_stack_create) { Create(result, g_DsStacks, DS_TAG_STACK); }
DS_BUILTIN(ds_queue_create) { Create(result, g_DsQueues, DS_TAG_QUEUE); }
DS_BUILTIN(ds_priority_create) { Create(result, g_DsPriorities, DS_TAG_PRIORITY); }
DS_BUILTIN(ds_stack_destroy) { Destroy(args, g_DsStacks, DS_TAG_STACK); }
DS_BUILTIN(ds_queue_destroy) { Destroy(args, g_DsQueues, DS_TAG_QUEUE); }
DS_BUILTIN(ds_priority_destroy) { Destroy(args, g_DsPriorities, DS_TAG_PRIORITY); }
DS_BUILTIN(ds_stack_clear) {
    if (CDS_Stack* s = StackArg(args, 0)) s->Clear();
}
DS_BUILTIN(ds_queue_clear) {
    if (CDS_Queue* q = QueueArg(args, 0)) q->Clear();
}
DS_BUILTIN(ds_priority_clear) {
    if (CDS_Priority* p = PriorityArg(args, 0)) p->Clear();
}
DS_BUILTIN(ds_stack_copy) { Copy(args, g_DsStacks, DS_TAG_STACK); }
DS_BUILTIN(ds_queue_copy) { Copy(args, g_DsQueues, DS_TAG_QUEUE); }
DS_BUILTIN(ds_priority_copy) { Copy(args, g_DsPriorities, DS_TAG_PRIORITY); }
DS_BUILTIN(ds_stack_size) {
    if (CDS_Stack* s = StackArg(args, 0)) RValue_AssignReal(&result, s->Size());
}
DS_BUILTIN(ds_queue_size) {
    if (CDS_Queue* q = QueueArg(args, 0)) RValue_AssignReal(&result, q->Size());
}
DS_BUILTIN(ds_priority_size) {
    if (CDS_Priority* p = PriorityArg(args, 0)) RValue_AssignReal(&result, p->Size());
}
DS_BUILTIN(ds_stack_empty) {
    if (CDS_Stack* s = StackArg(args, 0)) RValue_AssignReal(&result, s->IsEmpty() ? 1 : 0);
}
DS_BUILTIN(ds_queue_empty) {
    if (CDS_Queue* q = QueueArg(args, 0)) RValue_AssignReal(&result, q->IsEmpty() ? 1 : 0);
}
DS_BUILTIN(ds_priority_empty) {
    if (CDS_Priority* p = PriorityArg(args, 0)) RValue_AssignReal(&result, p->IsEmpty() ? 1 : 0);
}
DS_BUILTIN(ds_stack_write) {
    if (CDS_Stack* s = StackArg(args, 0)) DsSetText(result, s->WriteToString());
}
DS_BUILTIN(ds_queue_write) {
    if (CDS_Queue* q = QueueArg(args, 0)) DsSetText(result, q->WriteToString());
}
DS_BUILTIN(ds_priority_write) {
    if (CDS_Priority* p = PriorityArg(args, 0)) DsSetText(result, p->WriteToString());
}
// The third argument selects the legacy value form: as an int32 > 0, or (priority queues) a bool.
template <typename T>
void Read(int argc, RValue* args, DsTable<T>& table, int32_t tag, bool boolFlag) {
    T* target = DsArg(table, tag, args, 0);
    const char* text = Arg_GetString(args, 1);
    bool legacy = argc == 3 && (boolFlag ? Arg_GetBool(args, 2) : Arg_GetInt32(args, 2) > 0);
    if (target) target->ReadFromString(text, legacy);
}
DS_BUILTIN(ds_stack_read) { Read(argc, args, g_DsStacks, DS_TAG_STACK, false); }
DS_BUILTIN(ds_queue_read) { Read(argc, args, g_DsQueues, DS_TAG_QUEUE, false); }
DS_BUILTIN(ds_priority_read) { Read(argc, args, g_DsPriorities, DS_TAG_PRIORITY, true); }

DS_BUILTIN(ds_stack_push) {
    if (argc < 2) return;
    if (CDS_Stack* s = StackArg(args, 0))
        for (int i = 1; i < argc; ++i) s->Push(&args[i]);
}
DS_BUILTIN(ds_stack_pop) {
    CDS_Stack* s = StackArg(args, 0);
    if (RValue* slot = s ? s->Pop() : nullptr) MoveOut(result, slot);
}
DS_BUILTIN(ds_stack_top) {
    if (CDS_Stack* s = StackArg(args, 0)) Peek(result, s->Top());
}

DS_BUILTIN(ds_queue_enqueue) {
    if (argc < 2) return;
    if (CDS_Queue* q = QueueArg(args, 0))
        for (int i = 1; i < argc; ++i) q->Enqueue(&args[i]);
}
DS_BUILTIN(ds_queue_dequeue) {
    CDS_Queue* q = QueueArg(args, 0);
    if (RValue* slot = q ? q->Dequeue() : nullptr) MoveOut(result, slot);
}
DS_BUILTIN(ds_queue_head) {
    if (CDS_Queue* q = QueueArg(args, 0)) Peek(result, q->Head());
}
DS_BUILTIN(ds_queue_tail) {
    if (CDS_Queue* q = QueueArg(args, 0)) Peek(result, q->Tail());
}

DS_BUILTIN(ds_priority_add) {
    if (CDS_Priority* p = PriorityArg(args, 0)) p->Add(&args[1], &args[2]);
}
DS_BUILTIN(ds_priority_change_priority) {
    if (CDS_Priority* p = PriorityArg(args, 0)) p->ChangePriority(&args[1], &args[2]);
}
DS_BUILTIN(ds_priority_find_priority) {
    if (CDS_Priority* p = PriorityArg(args, 0)) Peek(result, p->FindPriority(&args[1]));
}
DS_BUILTIN(ds_priority_delete_value) {
    if (CDS_Priority* p = PriorityArg(args, 0)) p->DeleteValue(&args[1]);
}
DS_BUILTIN(ds_priority_delete_min) {
    RValue_AssignReal(&result, 0);
    if (CDS_Priority* p = PriorityArg(args, 0)) p->DeleteMin(&result);
}
DS_BUILTIN(ds_priority_delete_max) {
    RValue_AssignReal(&result, 0);
    if (CDS_Priority* p = PriorityArg(args, 0)) p->DeleteMax(&result);
}
DS_BUILTIN(ds_priority_find_min) {
    if (CDS_Priority* p = PriorityArg(args, 0)) Peek(result, p->FindMin());
}
DS_BUILTIN(ds_priority_find_max) {
    if (CDS_Priority* p = PriorityArg(args, 0)) Peek(result, p->FindMax());
}

} // namespace

void DS_RegisterQueueBuiltins() {
    Function_Add("ds_stack_create", F_ds_stack_create, 0, false);
    Function_Add("ds_queue_create", F_ds_queue_create, 0, false);
    Function_Add("ds_priority_create", F_ds_priority_create, 0, false);
    Function_Add("ds_stack_destroy", F_ds_stack_destroy, 1, false);
    Function_Add("ds_queue_destroy", F_ds_queue_destroy, 1, false);
    Function_Add("ds_priority_destroy", F_ds_priority_destroy, 1, false);
    Function_Add("ds_stack_clear", F_ds_stack_clear, 1, false);
    Function_Add("ds_queue_clear", F_ds_queue_clear, 1, false);
    Function_Add("ds_priority_clear", F_ds_priority_clear, 1, false);
    Function_Add("ds_stack_copy", F_ds_stack_copy, 2, false);
    Function_Add("ds_queue_copy", F_ds_queue_copy, 2, false);
    Function_Add("ds_priority_copy", F_ds_priority_copy, 2, false);
    Function_Add("ds_stack_size", F_ds_stack_size, 1, false);
    Function_Add("ds_queue_size", F_ds_queue_size, 1, false);
    Function_Add("ds_priority_size", F_ds_priority_size, 1, false);
    Function_Add("ds_stack_empty", F_ds_stack_empty, 1, false);
    Function_Add("ds_queue_empty", F_ds_queue_empty, 1, false);
    Function_Add("ds_priority_empty", F_ds_priority_empty, 1, false);
    Function_Add("ds_stack_write", F_ds_stack_write, 1, false);
    Function_Add("ds_queue_write", F_ds_queue_write, 1, false);
    Function_Add("ds_priority_write", F_ds_priority_write, 1, false);
    Function_Add("ds_stack_read", F_ds_stack_read, 2, false);
    Function_Add("ds_queue_read", F_ds_queue_read, 2, false);
    Function_Add("ds_priority_read", F_ds_priority_read, 2, false);

    Function_Add("ds_stack_push", F_ds_stack_push, -1, false);
    Function_Add("ds_stack_pop", F_ds_stack_pop, 1, false);
    Function_Add("ds_stack_top", F_ds_stack_top, 1, false);

    Function_Add("ds_queue_enqueue", F_ds_queue_enqueue, -1, false);
    Function_Add("ds_queue_dequeue", F_ds_queue_dequeue, 1, false);
    Function_Add("ds_queue_head", F_ds_queue_head, 1, false);
    Function_Add("ds_queue_tail", F_ds_queue_tail, 1, false);

    Function_Add("ds_priority_add", F_ds_priority_add, 3, false);
    Function_Add("ds_priority_change_priority", F_ds_priority_change_priority, 3, false);
    Function_Add("ds_priority_find_priority", F_ds_priority_find_priority, 2, false);
    Function_Add("ds_priority_delete_value", F_ds_priority_delete_value, 2, false);
    Function_Add("ds_priority_delete_min", F_ds_priority_delete_min, 1, false);
    Function_Add("ds_priority_delete_max", F_ds_priority_delete_max, 1, false);
    Function_Add("ds_priority_find_min", F_ds_priority_find_min, 1, false);
    Function_Add("ds_priority_find_max", F_ds_priority_find_max, 1, false);
}
