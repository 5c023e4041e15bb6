#include "LumivarRIPLib/Source/PictureDatabaseHandle.h"

#include "LumivarRIPLib/Source/IRIP.h"

picture_database::picture_database(const picture_database& other)
    : flag(other.flag), owner(other.owner) {
    assign(other.holder);
}

picture_database& picture_database::operator=(const picture_database& other) {
    if (this == &other) return *this;  // releasing first would free what is to be shared
    release();
    assign(other.holder);
    owner = other.owner;
    flag = other.flag;
    return *this;
}

void picture_database::assign(PDBCountedPointer* h) {
    holder = h;
    if (h) ++h->count;
}

void picture_database::set(IPictureDatabase* db) { holder = new PDBCountedPointer(db); }

void picture_database::release() {
    PDBCountedPointer* h = holder;
    holder = nullptr;
    if (!h || --h->count != 0) return;
    // A database whose creation failed is freed too, or its object would never be.
    if (h->database) h->database->dispose_database();
    delete h;
}

void picture_database::dispose() {
    if (!valid()) return;
    holder->database->dispose_database();
    holder->database = nullptr;
    release();
}

bool picture_database::valid() const {
    return holder && holder->database && holder->database->IsValid();
}

bool picture_database::new_database(picture_database& h, picture* owner, short width, short height,
                                    UInt32 constValue, tile_data_type type, bool flag, double min,
                                    double max) {
    h.release();
    h.set(RIP_instance()->CreatePictureDatabase(width, height, constValue, type, min, max));
    h.owner = owner;
    h.flag = flag;
    return true;
}

bool picture_database::new_database(picture_database& h, picture* owner, short width, short height,
                                    picture_database& like) {
    // like may be h itself: take what is needed before h lets go of it.
    const UInt8 likeFlag = like.flag;
    IPictureDatabase* made = RIP_instance()->CreatePictureDatabase(width, height, like.get());
    h.release();
    h.set(made);
    h.owner = owner;
    h.flag = likeFlag;
    return true;
}
