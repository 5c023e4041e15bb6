/*
 * Stores descriptors as bytes in a memory handle and reads, edits and coerces them. A plain
 * descriptor holds its raw value, while a list, record or event holds one flat encoding of its
 * attributes followed by its items. To look inside a composite the code decodes it whole into
 * vectors; to change one it decodes, edits the vectors, encodes them again and swaps the handle.
 * Values leave through the coercion step, either into a caller's buffer or as a new descriptor.
 * The one shared state is a stack of running events that notes which parameters have been asked
 * for, so begin and end calls must be paired around a handler.
 */
#include "platform/ae/AEDataModel.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/MacErrors.h"
#include "platform/core/MacMemory.h"
#include "platform/files/Files.h"

namespace {

typedef std::vector<UInt8> Bytes;

// One decoded element. When it is itself a list or record, data holds that composite's complete
// encoding, so nesting needs no pointers and copying an item copies everything below it.
struct Item {
    // Stays 0 for items put into a list by index; records, events and attributes are searched by
    // it.
    AEKeyword key = 0;
    DescType type = typeNull;
    Bytes data;
};

// The items of a list, record or event, and an event's attributes.
struct Composite {
    // Empty for lists and records, though its count is still encoded so that all three composite
    // types share one layout.
    std::vector<Item> attributes;
    std::vector<Item> items;
};

bool IsComposite(DescType t) { return t == typeAEList || t == typeAERecord || t == typeAppleEvent; }

// Returns a copy, so callers may replace or dispose of the descriptor's handle while still using
// the bytes. A missing or emptied handle gives no bytes.
Bytes DataOf(const AEDesc& d) {
    if (!d.dataHandle || !*d.dataHandle) return {};
    const UInt8* p = reinterpret_cast<const UInt8*>(*d.dataHandle);
    return Bytes(p, p + GetHandleSize(d.dataHandle));
}

// Writes the value in the machine's own byte order, which Take32 relies on when it reads it back.
void Put32(Bytes& b, UInt32 v) {
    b.insert(b.end(), reinterpret_cast<UInt8*>(&v), reinterpret_cast<UInt8*>(&v) + 4);
}

// Moves at only on success. Testing at against the size first keeps the unsigned subtraction from
// wrapping to a huge number.
bool Take32(const Bytes& b, size_t& at, UInt32& v) {
    if (at > b.size() || b.size() - at < 4) return false;
    std::memcpy(&v, b.data() + at, 4);
    at += 4;
    return true;
}

// Writes the count, then key, type, length and bytes for each item, without padding. One item with
// 2 bytes of data takes 4 + 12 + 2 = 18 bytes; no items take just the 4-byte count.
void EncodeItems(Bytes& b, const std::vector<Item>& items) {
    Put32(b, UInt32(items.size()));
    for (const Item& i : items) {
        Put32(b, i.key);
        Put32(b, i.type);
        Put32(b, UInt32(i.data.size()));
        b.insert(b.end(), i.data.begin(), i.data.end());
    }
}

// Leaves at just past the last item, where the next section begins. The count reserves no memory,
// so one that is too large simply fails when the bytes run out.
bool DecodeItems(const Bytes& b, size_t& at, std::vector<Item>& items) {
    UInt32 count = 0;
    if (!Take32(b, at, count)) return false;
    for (UInt32 n = 0; n < count; ++n) {
        Item i;
        UInt32 size = 0;
        if (!Take32(b, at, i.key) || !Take32(b, at, i.type) || !Take32(b, at, size)) return false;
        // Compares with what remains rather than testing at + size, a sum that could overflow
        // where size_t is 32 bits wide.
        if (size > b.size() - at) return false;
        i.data.assign(b.begin() + long(at), b.begin() + long(at + size));
        at += size;
        items.push_back(std::move(i));
    }
    return true;
}

// On an error the composite may be partly filled and must not be used.
OSErr Decode(const AEDesc* d, Composite& c) {
    if (!d) return paramErr;
    if (!IsComposite(d->descriptorType)) return errAEWrongDataType;
    Bytes b = DataOf(*d);
    // A composite type without data reads as empty, not as corrupt.
    if (b.empty()) return noErr;
    size_t at = 0;
    // Attributes must be decoded first, matching Encode. Bytes left over after both sections mean
    // the data is not this layout.
    if (!DecodeItems(b, at, c.attributes) || !DecodeItems(b, at, c.items) || at != b.size())
        return errAECorruptData;
    return noErr;
}

// Replaces only the handle; the caller sets the descriptor type. An empty composite still takes 8
// bytes, two zero counts.
OSErr Encode(const Composite& c, AEDesc* d) {
    Bytes b;
    EncodeItems(b, c.attributes);
    EncodeItems(b, c.items);
    Handle h = NewHandle(Size(b.size()));
    if (!h) return memFullErr;
    std::memcpy(*h, b.data(), b.size());
    // The old handle goes only once the new one is filled, so running out of memory leaves the
    // descriptor as it was. Copies of the old handle kept elsewhere become stale here.
    if (d->dataHandle) DisposeHandle(d->dataHandle);
    d->dataHandle = h;
    return noErr;
}

// Edits the items of a composite descriptor in place.
template <class F>
OSErr Edit(AEDesc* d, bool attributes, F&& f) {
    Composite c;
    OSErr err = Decode(d, c);
    if (err) return err;
    // An error from the edit returns before encoding, so the descriptor keeps its former contents.
    if ((err = f(attributes ? c.attributes : c.items))) return err;
    return Encode(c, d);
}

// The data pointer may be null when size is 0, because it is then never touched.
Item ItemOf(AEKeyword key, DescType type, const void* data, Size size) {
    Item i{key, type, {}};
    if (size > 0)
        i.data.assign(static_cast<const UInt8*>(data), static_cast<const UInt8*>(data) + size);
    return i;
}

OSErr ToDesc(const Item& i, AEDesc* result) {
    return AECreateDesc(i.type, i.data.data(), Size(i.data.size()), result);
}

// Widens to 64 bits, which hold both negative SInt32 values and the whole UInt32 range. The data
// length must match the type exactly; otherwise v is left alone and the result is false.
bool Integer(const Item& i, SInt64& v) {
    if (i.type == typeSInt16 && i.data.size() == 2) {
        SInt16 s;
        std::memcpy(&s, i.data.data(), 2);
        v = s;
    } else if (i.type == typeSInt32 && i.data.size() == 4) {
        SInt32 s;
        std::memcpy(&s, i.data.data(), 4);
        v = s;
    } else if (i.type == typeUInt32 && i.data.size() == 4) {
        UInt32 s;
        std::memcpy(&s, i.data.data(), 4);
        v = s;
    } else if (i.type == typeBoolean && i.data.size() == 1) {
        v = i.data[0] != 0;
    } else {
        return false;
    }
    return true;
}

// Refuses a value outside T instead of cutting it down: 40000 exceeds the SInt16 maximum of 32767
// and fails, as does -1 for UInt32.
template <class T>
bool PutInteger(SInt64 v, Item& out) {
    if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) return false;
    T t = T(v);
    out.data.assign(reinterpret_cast<UInt8*>(&t), reinterpret_cast<UInt8*>(&t) + sizeof t);
    return true;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The coerced item, or false when there is no such coercion.
bool Coerce(const Item& in, DescType to, Item& out) {
    // Starting from a full copy lets the wildcard, same-type and text cases return without
    // touching the data. After a false result out may already carry the new type and must be
    // ignored.
    out = in;
    if (to == typeWildCard || to == in.type) return true;
    out.type = to;
    SInt64 v = 0;
    if (to == typeBoolean) {
        // These two types carry their value in the type itself, so any data they have is ignored.
        if (in.type == typeTrue || in.type == typeFalse) {
            out.data = {UInt8(in.type == typeTrue)};
            return true;
        }
        if (!Integer(in, v)) return false;
        out.data = {UInt8(v != 0)};
        return true;
    }
    // Integer types convert by way of the 64-bit value, so a Boolean is accepted as well and
    // becomes 0 or 1.
    if (to == typeSInt16 || to == typeSInt32 || to == typeUInt32) {
        if (!Integer(in, v)) return false;
        return to == typeSInt16   ? PutInteger<SInt16>(v, out)
               : to == typeSInt32 ? PutInteger<SInt32>(v, out)
                                  : PutInteger<UInt32>(v, out);
    }
    // Only the type label changes between the two text types; the bytes are passed on unconverted.
    if ((to == typeChar && in.type == typeUTF8Text) || (to == typeUTF8Text && in.type == typeChar))
        return true;
    if (to == typeFSRef && in.type == typeFileURL) {
        std::string url(in.data.begin(), in.data.end());
        const std::string scheme = "file://";
        if (url.compare(0, scheme.size(), scheme) != 0) return false;
        std::string path;
        for (size_t k = scheme.size(); k < url.size(); ++k) {
            // An escape counts only when two hex digits follow; otherwise the percent sign is
            // copied as an ordinary character.
            if (url[k] == '%' && k + 2 < url.size() && HexValue(url[k + 1]) >= 0 &&
                HexValue(url[k + 2]) >= 0) {
                // For %20 this gives 2 * 16 + 0 = 32, a space. Skipping two more characters, with
                // the loop's own step, passes the whole escape.
                path += char(HexValue(url[k + 1]) * 16 + HexValue(url[k + 2]));
                k += 2;
            } else {
                path += url[k];
            }
        }
        FSRef ref;
        if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr))
            return false;
        out.data.assign(reinterpret_cast<UInt8*>(&ref),
                        reinterpret_cast<UInt8*>(&ref) + sizeof ref);
        return true;
    }
    return false;
}

// Reports the full coerced size even when the buffer is smaller: 10 bytes into room for 4 copies
// 4, sets actualSize to 10 and returns noErr, so callers must compare sizes to notice truncation.
// A failed coercion leaves all outputs untouched.
OSErr CopyOut(const Item& found, DescType desiredType, DescType* typeCode, void* dataPtr,
              Size maximumSize, Size* actualSize) {
    Item c;
    if (!Coerce(found, desiredType, c)) return errAECoercionFail;
    if (typeCode) *typeCode = c.type;
    if (actualSize) *actualSize = Size(c.data.size());
    if (dataPtr && maximumSize > 0 && !c.data.empty())
        std::memcpy(dataPtr, c.data.data(), std::min<size_t>(size_t(maximumSize), c.data.size()));
    return noErr;
}

// Overwrites result without disposing of what it held, so it must arrive empty. It is cleared
// before coercion, which leaves a null descriptor when the coercion fails.
OSErr DescOut(const Item& found, DescType desiredType, AEDesc* result) {
    if (!result) return paramErr;
    AEInitializeDesc(result);
    Item c;
    if (!Coerce(found, desiredType, c)) {
        // A single item is a list of one when a list is wanted.
        if (desiredType != typeAEList) return errAECoercionFail;
        // The wrapped item keeps its own type and key. Encode does not set a type, hence the
        // assignment before it, and it finds no old handle to dispose of because result was just
        // initialised.
        Composite list;
        list.items.push_back(found);
        result->descriptorType = typeAEList;
        return Encode(list, result);
    }
    return ToDesc(c, result);
}

// The pointer refers into the vector and dies with it or with the next change to it.
const Item* FindKey(const std::vector<Item>& items, AEKeyword key) {
    for (const Item& i : items)
        if (i.key == key) return &i;
    return nullptr;
}

// Replacing in place keeps the item's position, so indexes of the other items do not shift, and
// keeps a second item with the same key from being added.
void PutKey(std::vector<Item>& items, Item item) {
    for (Item& i : items)
        if (i.key == item.key) {
            i = std::move(item);
            return;
        }
    items.push_back(std::move(item));
}

// Needs a non-null descriptor; callers check first or know it is there.
Item FromDesc(AEKeyword key, const AEDesc* d) {
    Item i{key, d->descriptorType, DataOf(*d)};
    return i;
}

// The caller supplies the composite because found points into it; it must outlive every use of
// found.
OSErr GetKey(const AEDesc* d, bool attributes, AEKeyword key, const Item** found, Composite& c) {
    OSErr err = Decode(d, c);
    if (err) return err;
    *found = FindKey(attributes ? c.attributes : c.items, key);
    return *found ? noErr : OSErr(errAEDescNotFound);
}

// Indexes count from 1, so three items answer to 1, 2 and 3. As with GetKey, found is valid only
// while c lives.
OSErr GetNth(const AEDesc* list, long index, Composite& c, const Item** found) {
    OSErr err = Decode(list, c);
    if (err) return err;
    if (index < 1 || size_t(index) > c.items.size()) return errAEIllegalIndex;
    *found = &c.items[size_t(index) - 1];
    return noErr;
}

}  // namespace

// Releases nothing, so it suits fresh storage; a descriptor that owns a handle needs
// AEDisposeDesc.
void AEInitializeDesc(AEDesc* desc) {
    if (!desc) return;
    desc->descriptorType = typeNull;
    desc->dataHandle = nullptr;
}

// Rejected arguments leave result untouched. After that its old contents are overwritten without
// being disposed of.
OSErr AECreateDesc(DescType type, const void* data, Size size, AEDesc* result) {
    if (!result || size < 0 || (size > 0 && !data)) return paramErr;
    AEInitializeDesc(result);
    // A null descriptor has no handle, and data passed with this type is dropped. Other types get
    // a handle even for size 0.
    if (type == typeNull) return noErr;
    Handle h = NewHandle(size);
    if (!h) return memFullErr;
    if (size > 0) std::memcpy(*h, data, size_t(size));
    result->descriptorType = type;
    result->dataHandle = h;
    return noErr;
}

// Resetting the descriptor afterwards means a second call finds no handle to release.
OSErr AEDisposeDesc(AEDesc* desc) {
    if (!desc) return paramErr;
    if (desc->dataHandle) DisposeHandle(desc->dataHandle);
    AEInitializeDesc(desc);
    return noErr;
}

// A byte copy is a deep copy even for composites, since nested items lie inside the same flat
// data.
OSErr AEDuplicateDesc(const AEDesc* desc, AEDesc* result) {
    if (!desc || !result) return paramErr;
    Bytes b = DataOf(*desc);
    return AECreateDesc(desc->descriptorType, b.data(), Size(b.size()), result);
}

// For a list, record or event this is the length of the encoding, not a number of items.
Size AEGetDescDataSize(const AEDesc* desc) {
    return desc && desc->dataHandle && *desc->dataHandle ? GetHandleSize(desc->dataHandle) : 0;
}

// Copies at most maximumSize bytes and returns noErr even if more remain; AEGetDescDataSize tells
// the full length.
OSErr AEGetDescData(const AEDesc* desc, void* dataPtr, Size maximumSize) {
    if (!desc || (!dataPtr && maximumSize > 0)) return paramErr;
    Bytes b = DataOf(*desc);
    if (maximumSize > 0 && !b.empty())
        std::memcpy(dataPtr, b.data(), std::min<size_t>(size_t(maximumSize), b.size()));
    return noErr;
}

OSErr AECoerceDesc(const AEDesc* desc, DescType toType, AEDesc* result) {
    if (!desc) return paramErr;
    return DescOut(FromDesc(0, desc), toType, result);
}

OSErr AECoercePtr(DescType typeCode, const void* dataPtr, Size dataSize, DescType toType,
                  AEDesc* result) {
    if (dataSize < 0 || (dataSize > 0 && !dataPtr)) return paramErr;
    return DescOut(ItemOf(0, typeCode, dataPtr, dataSize), toType, result);
}

// The two unnamed parameters are ignored. The type has to be set here because Encode writes only
// the handle.
OSErr AECreateList(const void*, Size, Boolean isRecord, AEDescList* resultList) {
    if (!resultList) return paramErr;
    AEInitializeDesc(resultList);
    resultList->descriptorType = isRecord ? typeAERecord : typeAEList;
    return Encode(Composite{}, resultList);
}

// Sets the count to 0 on failure. For an event it counts the parameters, not the attributes.
OSErr AECountItems(const AEDescList* list, long* count) {
    if (!count) return paramErr;
    Composite c;
    OSErr err = Decode(list, c);
    *count = err ? 0 : long(c.items.size());
    return err;
}

OSErr AEPutPtr(AEDescList* list, long index, DescType typeCode, const void* dataPtr,
               Size dataSize) {
    if (dataSize < 0 || (dataSize > 0 && !dataPtr)) return paramErr;
    return Edit(list, false, [&](std::vector<Item>& items) -> OSErr {
        Item item = ItemOf(0, typeCode, dataPtr, dataSize);
        // With three items, index 0 or 4 appends, 1 to 3 replace, and 5 or -1 is refused.
        if (index == 0 || size_t(index) == items.size() + 1) {
            items.push_back(std::move(item));
        } else if (index >= 1 && size_t(index) <= items.size()) {
            // Keeps the slot's key, so a record item replaced by index can still be found by its
            // keyword.
            item.key = items[size_t(index) - 1].key;
            items[size_t(index) - 1] = std::move(item);
        } else {
            return errAEIllegalIndex;
        }
        return noErr;
    });
}

OSErr AEPutDesc(AEDescList* list, long index, const AEDesc* desc) {
    if (!desc) return paramErr;
    // The bytes are copied before the list is edited, so a list can even be put into itself.
    Bytes b = DataOf(*desc);
    return AEPutPtr(list, index, desc->descriptorType, b.data(), Size(b.size()));
}

OSErr AEGetNthPtr(const AEDescList* list, long index, DescType desiredType, AEKeyword* keyword,
                  DescType* typeCode, void* dataPtr, Size maximumSize, Size* actualSize) {
    Composite c;
    const Item* found = nullptr;
    OSErr err = GetNth(list, index, c, &found);
    if (err) return err;
    // The keyword is delivered before coercion and so is set even when the coercion then fails.
    if (keyword) *keyword = found->key;
    return CopyOut(*found, desiredType, typeCode, dataPtr, maximumSize, actualSize);
}

OSErr AEGetNthDesc(const AEDescList* list, long index, DescType desiredType, AEKeyword* keyword,
                   AEDesc* result) {
    Composite c;
    const Item* found = nullptr;
    OSErr err = GetNth(list, index, c, &found);
    if (err) return err;
    if (keyword) *keyword = found->key;
    return DescOut(*found, desiredType, result);
}

OSErr AESizeOfNthItem(const AEDescList* list, long index, DescType* typeCode, Size* dataSize) {
    // The wildcard keeps the stored type, and without a buffer only type and size are reported.
    return AEGetNthPtr(list, index, typeWildCard, nullptr, typeCode, nullptr, 0, dataSize);
}

OSErr AEDeleteItem(AEDescList* list, long index) {
    return Edit(list, false, [&](std::vector<Item>& items) -> OSErr {
        if (index < 1 || size_t(index) > items.size()) return errAEIllegalIndex;
        // Later items move down by one: after deleting 2 of 3, the former third item is number 2.
        items.erase(items.begin() + (index - 1));
        return noErr;
    });
}

OSErr AEPutKeyPtr(AERecord* record, AEKeyword keyword, DescType typeCode, const void* dataPtr,
                  Size dataSize) {
    if (dataSize < 0 || (dataSize > 0 && !dataPtr)) return paramErr;
    // A plain list is refused because its items go by index, while an event is accepted because
    // its parameters are keyed items. A null record passes this test and gets paramErr from
    // Decode.
    if (record && record->descriptorType == typeAEList) return errAEWrongDataType;
    return Edit(record, false, [&](std::vector<Item>& items) -> OSErr {
        PutKey(items, ItemOf(keyword, typeCode, dataPtr, dataSize));
        return noErr;
    });
}

OSErr AEPutKeyDesc(AERecord* record, AEKeyword keyword, const AEDesc* desc) {
    if (!desc) return paramErr;
    Bytes b = DataOf(*desc);
    return AEPutKeyPtr(record, keyword, desc->descriptorType, b.data(), Size(b.size()));
}

namespace {

// The events whose handlers run now, each with the parameters its handler asked for so far.
struct ReadRecord {
    // Serves only as the event's identity and is compared, not owned.
    Handle event;
    // May hold a keyword more than once, which does no harm since it is only searched.
    std::vector<AEKeyword> read;
};
// Used as a stack so that an event handled inside another handler has its own record on top.
std::vector<ReadRecord>& Reading() {
    static std::vector<ReadRecord> records;
    return records;
}

// Searches from the newest record, so if one event is being handled twice over, the inner run gets
// the notes. The pointer holds only until the next record is pushed or popped.
ReadRecord* RecordOf(const AEDesc* d) {
    if (!d || d->descriptorType != typeAppleEvent || !d->dataHandle) return nullptr;
    for (auto r = Reading().rbegin(); r != Reading().rend(); ++r)
        if (r->event == d->dataHandle) return &*r;
    return nullptr;
}

// The first parameter the handler of a running event has not asked for (an asked-for one that
// is absent counts as asked for); false when it asked for all of them.
bool MissedParameter(const AEDesc* d, const ReadRecord& record, Item& missed) {
    Composite c;
    if (Decode(d, c)) return false;
    for (const Item& i : c.items)
        if (std::find(record.read.begin(), record.read.end(), i.key) == record.read.end()) {
            // The answer is a keyword-typed item holding the parameter's 4-byte key, not the
            // parameter's value. Items are tried in stored order: with a, b and c present and a
            // and c read, it names b.
            missed = ItemOf(keyMissedKeywordAttr, typeKeyword, &i.key, sizeof i.key);
            return true;
        }
    return false;
}

// A parameter (or, with attributes, an attribute) by its keyword, copied out or as a descriptor.
// While the event's handler runs, the missed-keyword attribute is worked out from what it read.
OSErr KeyPtr(const AEDesc* d, bool attributes, AEKeyword keyword, DescType desiredType,
             DescType* typeCode, void* dataPtr, Size maximumSize, Size* actualSize) {
    ReadRecord* record = RecordOf(d);
    // Noted before the lookup, so a read whose coercion fails also counts. Access by index does
    // not come through here and leaves no note.
    if (record && !attributes) record->read.push_back(keyword);
    // With no running record for the event, this attribute is looked up among the stored ones like
    // any other.
    if (record && attributes && keyword == keyMissedKeywordAttr) {
        Item missed;
        if (!MissedParameter(d, *record, missed)) return errAEDescNotFound;
        return CopyOut(missed, desiredType, typeCode, dataPtr, maximumSize, actualSize);
    }
    Composite c;
    const Item* found = nullptr;
    OSErr err = GetKey(d, attributes, keyword, &found, c);
    if (err) return err;
    return CopyOut(*found, desiredType, typeCode, dataPtr, maximumSize, actualSize);
}

OSErr KeyDesc(const AEDesc* d, bool attributes, AEKeyword keyword, DescType desiredType,
              AEDesc* result) {
    // Cleared ahead of every error return, so the caller can dispose of the result whatever
    // happens.
    if (result) AEInitializeDesc(result);
    ReadRecord* record = RecordOf(d);
    if (record && !attributes) record->read.push_back(keyword);
    if (record && attributes && keyword == keyMissedKeywordAttr) {
        Item missed;
        if (!MissedParameter(d, *record, missed)) return errAEDescNotFound;
        return DescOut(missed, desiredType, result);
    }
    Composite c;
    const Item* found = nullptr;
    OSErr err = GetKey(d, attributes, keyword, &found, c);
    if (err) return err;
    return DescOut(*found, desiredType, result);
}

}  // namespace

OSErr AEGetKeyPtr(const AERecord* record, AEKeyword keyword, DescType desiredType,
                  DescType* typeCode, void* dataPtr, Size maximumSize, Size* actualSize) {
    return KeyPtr(record, false, keyword, desiredType, typeCode, dataPtr, maximumSize, actualSize);
}

OSErr AEGetKeyDesc(const AERecord* record, AEKeyword keyword, DescType desiredType,
                   AEDesc* result) {
    return KeyDesc(record, false, keyword, desiredType, result);
}

// Goes through AEGetKeyPtr, so merely asking for the size of a running event's parameter marks it
// as read.
OSErr AESizeOfKeyDesc(const AERecord* record, AEKeyword keyword, DescType* typeCode,
                      Size* dataSize) {
    return AEGetKeyPtr(record, keyword, typeWildCard, typeCode, nullptr, 0, dataSize);
}

OSErr AEDeleteKeyDesc(AERecord* record, AEKeyword keyword) {
    return Edit(record, false, [&](std::vector<Item>& items) -> OSErr {
        for (auto i = items.begin(); i != items.end(); ++i)
            if (i->key == keyword) {
                items.erase(i);
                return noErr;
            }
        // Returning an error here also makes Edit skip the rewrite, so the record's handle stays
        // the same.
        return errAEDescNotFound;
    });
}

// Builds an event with attributes and no parameters. The ids are stored as typed items, so later
// reads can coerce them like other values.
OSErr AECreateAppleEvent(AEEventClass theAEEventClass, AEEventID theAEEventID,
                         const AEAddressDesc* target, AEReturnID returnID,
                         AETransactionID transactionID, AppleEvent* result) {
    if (!result) return paramErr;
    AEInitializeDesc(result);
    Composite c;
    c.attributes.push_back(ItemOf(keyEventClassAttr, typeType, &theAEEventClass, 4));
    c.attributes.push_back(ItemOf(keyEventIDAttr, typeType, &theAEEventID, 4));
    // Without a target the event has no address attribute at all, and asking for it gives
    // errAEDescNotFound.
    if (target) c.attributes.push_back(FromDesc(keyAddressAttr, target));
    c.attributes.push_back(ItemOf(keyReturnIDAttr, typeSInt16, &returnID, 2));
    c.attributes.push_back(ItemOf(keyTransactionIDAttr, typeSInt32, &transactionID, 4));
    result->descriptorType = typeAppleEvent;
    return Encode(c, result);
}

// An event's parameters are its keyed items, so this and the other parameter calls simply forward
// to the record functions, sharing their checks and the noting of reads.
OSErr AEPutParamPtr(AppleEvent* theAppleEvent, AEKeyword keyword, DescType typeCode,
                    const void* dataPtr, Size dataSize) {
    return AEPutKeyPtr(theAppleEvent, keyword, typeCode, dataPtr, dataSize);
}

OSErr AEPutParamDesc(AppleEvent* theAppleEvent, AEKeyword keyword, const AEDesc* desc) {
    return AEPutKeyDesc(theAppleEvent, keyword, desc);
}

OSErr AEGetParamPtr(const AppleEvent* theAppleEvent, AEKeyword keyword, DescType desiredType,
                    DescType* typeCode, void* dataPtr, Size maximumSize, Size* actualSize) {
    return AEGetKeyPtr(theAppleEvent, keyword, desiredType, typeCode, dataPtr, maximumSize,
                       actualSize);
}

OSErr AEGetParamDesc(const AppleEvent* theAppleEvent, AEKeyword keyword, DescType desiredType,
                     AEDesc* result) {
    return AEGetKeyDesc(theAppleEvent, keyword, desiredType, result);
}

OSErr AESizeOfParam(const AppleEvent* theAppleEvent, AEKeyword keyword, DescType* typeCode,
                    Size* dataSize) {
    return AESizeOfKeyDesc(theAppleEvent, keyword, typeCode, dataSize);
}

OSErr AEDeleteParam(AppleEvent* theAppleEvent, AEKeyword keyword) {
    return AEDeleteKeyDesc(theAppleEvent, keyword);
}

OSErr AEPutAttributePtr(AppleEvent* theAppleEvent, AEKeyword keyword, DescType typeCode,
                        const void* dataPtr, Size dataSize) {
    if (dataSize < 0 || (dataSize > 0 && !dataPtr)) return paramErr;
    // Without this test a record would decode and gain attributes, which only events should hold.
    if (theAppleEvent && theAppleEvent->descriptorType != typeAppleEvent) return errAENotAppleEvent;
    return Edit(theAppleEvent, true, [&](std::vector<Item>& items) -> OSErr {
        // Attributes live in their own vector, so one keyword can name both an attribute and a
        // parameter without either replacing the other.
        PutKey(items, ItemOf(keyword, typeCode, dataPtr, dataSize));
        return noErr;
    });
}

// Passing true selects the attributes, whose reads are not noted as parameter reads.
OSErr AEGetAttributePtr(const AppleEvent* theAppleEvent, AEKeyword keyword, DescType desiredType,
                        DescType* typeCode, void* dataPtr, Size maximumSize, Size* actualSize) {
    return KeyPtr(theAppleEvent, true, keyword, desiredType, typeCode, dataPtr, maximumSize,
                  actualSize);
}

OSErr AEGetAttributeDesc(const AppleEvent* theAppleEvent, AEKeyword keyword, DescType desiredType,
                         AEDesc* result) {
    return KeyDesc(theAppleEvent, true, keyword, desiredType, result);
}

// Call just before the handler runs and match with AEEndRecordingReads. The record is tied to the
// handle the event has at this moment. A null event still pushes a record, which matches no event
// but keeps the pairs balanced.
void AEBeginRecordingReads(const AppleEvent* event) {
    Reading().push_back(ReadRecord{event ? event->dataHandle : nullptr, {}});
}

// Drops the newest record, so nested handlers must end in reverse order of their start; with none
// open it does nothing.
void AEEndRecordingReads() {
    if (!Reading().empty()) Reading().pop_back();
}
