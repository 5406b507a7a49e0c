#pragma once

#include <cstdint>

// A small named state machine embedded by value in its owner (fighters, the
// link manager, the link screens and others). A state is a constant record
// naming the state and pointing at up to four member operations of the owner
// (check, start, loop, end); the machine never allocates and runs on the main
// thread inside its owner's update.
//
// Contract in short: requests put their first record into `pending` and the
// rest into a queue of at most 7; Update performs the switch (end of the old
// state, start of the new one) when current.lock < pending.priority, always
// empties pending and then runs the current loop; ChangeNow switches at once
// without running the loop. Check handlers are never called by the machine.

// Refusal of a push onto a full queue, printed once per process.
void StateMachineReportFullQueue();

template <class Owner>
struct SState {
    using Handler = void (Owner::*)();
    const char* name = "None";
    int32_t id = 0;
    Handler check = nullptr;
    Handler start = nullptr;
    Handler loop = nullptr;
    Handler end = nullptr;
    int32_t priority = 0;
    int32_t lock = 0;

    // Same state: all four handlers match (records may share an id).
    bool SameHandlers(const SState& other) const {
        return check == other.check && start == other.start && loop == other.loop && end == other.end;
    }
};

template <class Owner>
class CStateMachine {
public:
    using State = SState<Owner>;
    static constexpr int32_t kQueueSize = 8;  // index 0 keeps the last record taken

    static State None() { return State{}; }
    static State Null() {
        State s;
        s.name = "Null";
        s.priority = 1;
        return s;
    }

    void Init(Owner* owner) {
        m_Owner = owner;
        m_Previous = m_Current = m_Pending = None();
        ClearQueue();
    }

    void ClearQueue() {
        for (State& entry : m_Queue) entry = None();
        m_Count = 0;
    }

    // Appends a record; a full queue (7 records) refuses it.
    bool Push(const State& record) {
        if (m_Count >= kQueueSize - 1) {
            StateMachineReportFullQueue();
            return false;
        }
        ++m_Count;
        m_Queue[m_Count] = record;
        return true;
    }

    void Advance() {
        if (m_Count > 0) {
            if (m_Queue[1].priority >= m_Pending.priority) m_Pending = m_Queue[1];
            m_Queue[0] = m_Queue[1];
            for (int32_t i = 1; i < m_Count; ++i) m_Queue[i] = m_Queue[i + 1];
            m_Queue[m_Count] = None();
            --m_Count;
        } else {
            SetPending(Null());
        }
    }

    template <class... Records>
    void Request(const Records&... records) {
        static_assert(sizeof...(Records) >= 1 && sizeof...(Records) <= 5, "a request holds 1 to 5 records");
        ClearQueue();
        (Push(records), ...);
        Advance();
    }

    void Interrupt(const State& record) {
        if (m_Count <= 5) {
            for (int32_t k = m_Count; k >= 0; --k) m_Queue[k + 2] = m_Queue[k];
            m_Queue[1] = record;
            m_Count += 2;
        }
        Advance();
    }

    void SetPending(const State& record) {
        if (m_Pending.priority <= record.priority) m_Pending = record;
    }

    void ChangeNow(const State& record) {
        m_Pending = record;
        if (m_Current.lock < m_Pending.priority) Switch();
        m_Pending = None();
    }

    void Update() {
        if (m_Current.lock < m_Pending.priority) Switch();
        m_Pending = None();
        if (m_Current.loop) (m_Owner->*m_Current.loop)();
    }

    const State& GetCurrent() const { return m_Current; }
    const State& GetPrevious() const { return m_Previous; }
    const State& GetPending() const { return m_Pending; }
    const State& GetQueued(int32_t index) const { return m_Queue[index]; }
    int32_t GetCount() const { return m_Count; }
    int32_t GetId() const { return m_Current.id; }
    const char* GetName() const { return m_Current.name; }
    int32_t GetPreviousId() const { return m_Previous.id; }
    bool IsState(const State& state) const { return m_Current.SameHandlers(state); }

private:
    void Switch() {
        if (m_Current.end) (m_Owner->*m_Current.end)();
        m_Previous = m_Current;
        // Read after the end handler: a request made there replaces the record.
        m_Current = m_Pending;
        if (m_Current.start) (m_Owner->*m_Current.start)();
    }

    Owner* m_Owner = nullptr;
    State m_Previous;
    State m_Current;
    State m_Pending;
    int32_t m_Count = 0;
    State m_Queue[kQueueSize];
};
