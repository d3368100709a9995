/*
 * Turns a report on a folder without pictures into a balloon, at most one per folder and cause,
 * and remembers whether the latest balloon carried an offer, so that a click on it is honoured
 * once.
 */
#include "shell/NoPicturesNotice.h"

namespace murello {

namespace {

std::string Why(const EmptyFolder& report) {
    switch (report.cause) {
        case EmptyCause::Missing:
            return "there is no such folder. Choose another in Properties.";
        case EmptyCause::Unreadable:
            return "the folder cannot be read.";
        case EmptyCause::Empty:
            return "the folder is empty.";
        case EmptyCause::OtherTypes:
            return "none of its files is a picture of the types shown (.bmp, .gif, .jpg, .tif, .pcx, .tga).";
        case EmptyCause::TypesOff:
            break;
    }
    // Reached by TypesOff alone; a count of 1 gives "it holds 1 PNG, JPEG or WebP file".
    const bool one = report.otherTypes == 1;
    return "it holds " + std::to_string(report.otherTypes) +
           (one ? " PNG, JPEG or WebP file" : " PNG, JPEG or WebP files") +
           ", which \"All picture types\" would show.";
}

}  // namespace

std::optional<Balloon> NoPicturesNotice::Consider(const EmptyFolder& report) {
    // A repeat returns before offer_ is touched, so the offer of a balloon still on show stays
    // open.
    if (!told_.emplace(report.folder, report.cause).second) {
        return std::nullopt;
    }
    const bool offer = report.cause == EmptyCause::TypesOff && report.otherTypes > 0;
    offer_ = offer;
    std::string text = NoPicturesIn(report.folder);
    text[0] = 'N';
    return Balloon{"Murello", text + ": " + Why(report),
                   offer ? std::string(kAllTypesAction) : std::string()};
}

bool NoPicturesNotice::TakeOffer() {
    const bool offer = offer_;
    offer_ = false;
    return offer;
}

}  // namespace murello
