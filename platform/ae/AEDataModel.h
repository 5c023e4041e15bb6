// Apple-event descriptors: typed data in a handle. Lists, records and Apple events are
// descriptors too; their handle holds their items flattened, so that copying a descriptor copies
// everything in it and a queued event owns all its data.
#pragma once

#include "platform/core/MacTypes.h"

typedef FourCharCode DescType;
typedef FourCharCode AEKeyword;
typedef FourCharCode AEEventClass;
typedef FourCharCode AEEventID;
typedef SInt16 AEReturnID;
typedef SInt32 AETransactionID;

constexpr DescType typeNull = FOUR_CHAR_CODE("null");
constexpr DescType typeWildCard = FOUR_CHAR_CODE("****");
constexpr DescType typeApplSignature = FOUR_CHAR_CODE("sign");
constexpr DescType typeProcessSerialNumber = FOUR_CHAR_CODE("psn ");
constexpr DescType typeKernelProcessID = FOUR_CHAR_CODE("kpid");
constexpr DescType typeAEList = FOUR_CHAR_CODE("list");
constexpr DescType typeAERecord = FOUR_CHAR_CODE("reco");
constexpr DescType typeAppleEvent = FOUR_CHAR_CODE("aevt");
constexpr DescType typeBoolean = FOUR_CHAR_CODE("bool");
constexpr DescType typeTrue = FOUR_CHAR_CODE("true");
constexpr DescType typeFalse = FOUR_CHAR_CODE("fals");
constexpr DescType typeSInt16 = FOUR_CHAR_CODE("shor");
constexpr DescType typeSInt32 = FOUR_CHAR_CODE("long");
constexpr DescType typeUInt32 = FOUR_CHAR_CODE("magn");
constexpr DescType typeUInt16 = FOUR_CHAR_CODE("ushr");
constexpr DescType typeQDPoint = FOUR_CHAR_CODE("QDpt");
constexpr DescType typeQDRectangle = FOUR_CHAR_CODE("qdrt");
constexpr DescType typeChar = FOUR_CHAR_CODE("TEXT");
constexpr DescType typeUTF8Text = FOUR_CHAR_CODE("utf8");
constexpr DescType typeUnicodeText = FOUR_CHAR_CODE("utxt");
constexpr DescType typeKeyword = FOUR_CHAR_CODE("keyw");
constexpr DescType typeType = FOUR_CHAR_CODE("type");
constexpr DescType typeFSRef = FOUR_CHAR_CODE("fsrf");
constexpr DescType typeFileURL = FOUR_CHAR_CODE("furl");

// Keywords of parameters and attributes.
constexpr AEKeyword keyDirectObject = FOUR_CHAR_CODE("----");
constexpr AEKeyword keyErrorNumber = FOUR_CHAR_CODE("errn");
constexpr AEKeyword keyErrorString = FOUR_CHAR_CODE("errs");
constexpr AEKeyword keyEventClassAttr = FOUR_CHAR_CODE("evcl");
constexpr AEKeyword keyEventIDAttr = FOUR_CHAR_CODE("evid");
constexpr AEKeyword keyAddressAttr = FOUR_CHAR_CODE("addr");
constexpr AEKeyword keyReturnIDAttr = FOUR_CHAR_CODE("rtid");
constexpr AEKeyword keyTransactionIDAttr = FOUR_CHAR_CODE("tran");
constexpr AEKeyword keyMissedKeywordAttr = FOUR_CHAR_CODE("miss");
// The sender's address (typeKernelProcessID), stamped by AESend when the event has none.
constexpr AEKeyword keyOriginalAddressAttr = FOUR_CHAR_CODE("from");

enum : OSErr {
    procNotFound = -600,  // no process answers to the target
    errAECoercionFail = -1700,
    errAEDescNotFound = -1701,
    errAECorruptData = -1702,
    errAEWrongDataType = -1703,
    errAENotAEDesc = -1704,
    errAEBadListItem = -1705,
    errAENotAppleEvent = -1707,
    errAEEventNotHandled = -1708,
    errAEReplyNotValid = -1709,
    errAEUnknownSendMode = -1710,
    errAEParamMissed = -1715,
    errAEUnknownAddressType = -1716,
    errAEHandlerNotFound = -1717,
    errAEIllegalIndex = -1719,
};

struct AEDesc {
    DescType descriptorType;
    Handle dataHandle;
};
typedef AEDesc AEAddressDesc;
typedef AEDesc AEDescList;
typedef AEDesc AERecord;
typedef AEDesc AppleEvent;

// A descriptor holding a copy of the data; a null type descriptor for typeNull.
OSErr AECreateDesc(DescType type, const void* data, Size size, AEDesc* result);
OSErr AEDisposeDesc(AEDesc* desc);
void AEInitializeDesc(AEDesc* desc);
OSErr AEDuplicateDesc(const AEDesc* desc, AEDesc* result);
Size AEGetDescDataSize(const AEDesc* desc);
// Copies at most maximumSize bytes of the descriptor's data.
OSErr AEGetDescData(const AEDesc* desc, void* dataPtr, Size maximumSize);
// Coerces to another type: the same type and typeWildCard copy; numbers between the integer
// types that hold them, Booleans from typeTrue and typeFalse, text between typeChar and
// typeUTF8Text, file references from file URLs; errAECoercionFail otherwise.
OSErr AECoerceDesc(const AEDesc* desc, DescType toType, AEDesc* result);
OSErr AECoercePtr(DescType typeCode, const void* dataPtr, Size dataSize, DescType toType,
                  AEDesc* result);

// Lists (isRecord false) and records: items by index from 1, and by keyword for records.
OSErr AECreateList(const void* factoringPtr, Size factoredSize, Boolean isRecord,
                   AEDescList* resultList);
OSErr AECountItems(const AEDescList* list, long* count);
// index 0 or one past the end appends; another index replaces that item.
OSErr AEPutPtr(AEDescList* list, long index, DescType typeCode, const void* dataPtr, Size dataSize);
OSErr AEPutDesc(AEDescList* list, long index, const AEDesc* desc);
OSErr AEGetNthPtr(const AEDescList* list, long index, DescType desiredType, AEKeyword* keyword,
                  DescType* typeCode, void* dataPtr, Size maximumSize, Size* actualSize);
OSErr AEGetNthDesc(const AEDescList* list, long index, DescType desiredType, AEKeyword* keyword,
                   AEDesc* result);
OSErr AESizeOfNthItem(const AEDescList* list, long index, DescType* typeCode, Size* dataSize);
OSErr AEDeleteItem(AEDescList* list, long index);
OSErr AEPutKeyPtr(AERecord* record, AEKeyword keyword, DescType typeCode, const void* dataPtr,
                  Size dataSize);
OSErr AEPutKeyDesc(AERecord* record, AEKeyword keyword, const AEDesc* desc);
OSErr AEGetKeyPtr(const AERecord* record, AEKeyword keyword, DescType desiredType,
                  DescType* typeCode, void* dataPtr, Size maximumSize, Size* actualSize);
OSErr AEGetKeyDesc(const AERecord* record, AEKeyword keyword, DescType desiredType, AEDesc* result);
OSErr AESizeOfKeyDesc(const AERecord* record, AEKeyword keyword, DescType* typeCode,
                      Size* dataSize);
OSErr AEDeleteKeyDesc(AERecord* record, AEKeyword keyword);

// Apple events: parameters are the event's record; attributes (class, id, address, return and
// transaction ids) are kept apart from them.
OSErr AECreateAppleEvent(AEEventClass theAEEventClass, AEEventID theAEEventID,
                         const AEAddressDesc* target, AEReturnID returnID,
                         AETransactionID transactionID, AppleEvent* result);
OSErr AEPutParamPtr(AppleEvent* theAppleEvent, AEKeyword keyword, DescType typeCode,
                    const void* dataPtr, Size dataSize);
OSErr AEPutParamDesc(AppleEvent* theAppleEvent, AEKeyword keyword, const AEDesc* desc);
OSErr AEGetParamPtr(const AppleEvent* theAppleEvent, AEKeyword keyword, DescType desiredType,
                    DescType* typeCode, void* dataPtr, Size maximumSize, Size* actualSize);
OSErr AEGetParamDesc(const AppleEvent* theAppleEvent, AEKeyword keyword, DescType desiredType,
                     AEDesc* result);
OSErr AESizeOfParam(const AppleEvent* theAppleEvent, AEKeyword keyword, DescType* typeCode,
                    Size* dataSize);
OSErr AEDeleteParam(AppleEvent* theAppleEvent, AEKeyword keyword);
OSErr AEPutAttributePtr(AppleEvent* theAppleEvent, AEKeyword keyword, DescType typeCode,
                        const void* dataPtr, Size dataSize);
OSErr AEGetAttributePtr(const AppleEvent* theAppleEvent, AEKeyword keyword, DescType desiredType,
                        DescType* typeCode, void* dataPtr, Size maximumSize, Size* actualSize);
OSErr AEGetAttributeDesc(const AppleEvent* theAppleEvent, AEKeyword keyword, DescType desiredType,
                         AEDesc* result);
// Between these, while the event's handler runs, the parameters read from the event (by
// keyword, whether or not they are there) are recorded, and its missed-keyword attribute is the
// first parameter not read, or not found when every one was. They nest.
void AEBeginRecordingReads(const AppleEvent* event);
void AEEndRecordingReads();
