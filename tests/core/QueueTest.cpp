/*
 * Exercises circular doubly linked lists in two forms, one linked by pointers and one by Handles.
 * A head is a bare link that belongs to no item, and an empty list is a head linked to itself.
 * Insertion places an element after a given link, so passing the head adds at the front and
 * passing its previous link adds at the back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/Queue.h"
#include "platform/core/MacMemory.h"

namespace {

struct Item {
    // The link must stay the first member, because the walks below cast a link's address straight
    // to Item.
    queue link;
    int id;
};

std::vector<int> ids(queue* head) {
    std::vector<int> out;
    for (queue* q = head->next; q != head; q = q->next)
        out.push_back(reinterpret_cast<Item*>(q)->id);
    return out;
}

// Walking backwards checks the previous links, which a forward walk would never touch.
std::vector<int> idsBackward(queue* head) {
    std::vector<int> out;
    for (queue* q = head->previous; q != head; q = q->previous)
        out.push_back(reinterpret_cast<Item*>(q)->id);
    return out;
}

TEST(Queue, InsertCountRemove) {
    queue head;
    EXPECT_EQ(initqueue(&head), &head);
    EXPECT_EQ(countqueue(&head), 0);
    EXPECT_TRUE(emptyqueue(&head));
    EXPECT_TRUE(emptyqueue(nullptr));

    Item x{{}, 1}, y{{}, 2};
    EXPECT_EQ(insqueue(&head, &x.link), &head);
    EXPECT_EQ(countqueue(&head), 1);
    EXPECT_FALSE(emptyqueue(&head));
    insqueue(static_cast<void*>(head.previous), static_cast<void*>(&y));
    EXPECT_EQ(ids(&head), (std::vector<int>{1, 2}));

    // Removal returns the element's former predecessor, here the head.
    EXPECT_EQ(remqueue(&x.link), &head);
    EXPECT_EQ(ids(&head), (std::vector<int>{2}));
    // The removed link keeps its old neighbours.
    EXPECT_EQ(x.link.previous, &head);
    EXPECT_EQ(x.link.next, &y.link);
    EXPECT_EQ(remqueue(static_cast<void*>(&y)), &head);
    EXPECT_TRUE(emptyqueue(&head));
}

TEST(Queue, FrontAndBackInsertionOrderAndInversion) {
    Item a{{}, 1}, b{{}, 2}, c{{}, 3};
    queue front, back;
    initqueue(&front);
    for (Item* it : {&a, &b, &c}) insqueue(&front, &it->link);
    EXPECT_EQ(ids(&front), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(invertqueue(&front), &a.link);
    EXPECT_EQ(ids(&front), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(idsBackward(&front), (std::vector<int>{3, 2, 1}));

    // The items move to a second list without being removed from the first, so front must not be
    // walked from here on.
    initqueue(&back);
    // back.previous is read anew on each pass, so every item lands behind the one before.
    for (Item* it : {&a, &b, &c}) insqueue(back.previous, &it->link);
    EXPECT_EQ(ids(&back), (std::vector<int>{1, 2, 3}));
    invertqueue(&back);
    EXPECT_EQ(ids(&back), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(countqueue(&back), 3);

    queue empty;
    initqueue(&empty);
    EXPECT_EQ(invertqueue(&empty), &empty);
}

TEST(HandleQueue, SameSemanticsThroughHandles) {
    Handle head = NewHandleClear(sizeof(h_queue));
    Handle a = NewHandleClear(sizeof(h_queue) + 4), b = NewHandleClear(sizeof(h_queue) + 4);
    h_initqueue(head);
    EXPECT_TRUE(h_emptyqueue(head));
    EXPECT_TRUE(h_emptyqueue(nullptr));
    h_insqueue(head, a);
    h_insqueue(reinterpret_cast<h_queue*>(*head)->previous, b);
    // A null on either side changes nothing, and the count stays at 2.
    h_insqueue(head, nullptr);
    h_insqueue(nullptr, a);
    EXPECT_EQ(h_countqueue(head), 2);
    EXPECT_EQ(reinterpret_cast<h_queue*>(*head)->next, a);
    EXPECT_EQ(reinterpret_cast<h_queue*>(*a)->next, b);
    EXPECT_EQ(h_remqueue(a), head);
    EXPECT_EQ(h_remqueue(nullptr), nullptr);
    EXPECT_EQ(h_countqueue(head), 1);
    h_remqueue(b);
    EXPECT_TRUE(h_emptyqueue(head));
    // The lists do not own their elements, so each handle is disposed of here.
    DisposeHandle(a);
    DisposeHandle(b);
    DisposeHandle(head);
}

}  // namespace
