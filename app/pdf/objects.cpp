/*
 * Runs a page through a MuPDF device that paints nothing and instead appends a rectangle to a
 * PageObjects for images and for filled or stroked paths. The device carries a pointer to that
 * result, which the callbacks reach through their device argument. Callbacks left unset stay null
 * and MuPDF skips them, so text and shadings leave no box.
 */
#include "app/pdf/objects.h"

#include "app/pdf/handles.h"
#include "app/pdf/work_budget.h"

namespace ovn::pdf {
namespace {

struct ObjectDevice {
    // Must stay the first member, since sink casts the fz_device pointer back to the whole struct.
    fz_device super;
    PageObjects* out;
};

PageObjects* sink(fz_device* dev) {
    return reinterpret_cast<ObjectDevice*>(dev)->out;
}

void fill_path(fz_context* ctx, fz_device* dev, const fz_path* path, int, fz_matrix ctm,
               fz_colorspace*, const float*, float, fz_color_params) {
    sink(dev)->drawings.push_back(fz_bound_path(ctx, path, nullptr, ctm));
}

void stroke_path(fz_context* ctx, fz_device* dev, const fz_path* path,
                 const fz_stroke_state* stroke, fz_matrix ctm, fz_colorspace*, const float*, float,
                 fz_color_params) {
    sink(dev)->drawings.push_back(fz_bound_path(ctx, path, stroke, ctm));
}

void image(fz_device* dev, fz_matrix ctm) {
    // MuPDF draws an image on the unit square, so a matrix scaling by 200 x 100 and moving by (50,
    // 50) gives the box 50, 50 to 250, 150. A rotated image yields the upright box around it.
    sink(dev)->images.push_back(fz_transform_rect(fz_unit_rect, ctm));
}
void fill_image(fz_context*, fz_device* dev, fz_image*, fz_matrix ctm, float, fz_color_params) {
    image(dev, ctm);
}
void fill_image_mask(fz_context*, fz_device* dev, fz_image*, fz_matrix ctm, fz_colorspace*,
                     const float*, float, fz_color_params) {
    image(dev, ctm);
}

}  // namespace

PageObjects page_objects(fz_context* ctx, fz_page* page, fz_matrix ctm) {
    PageObjects out;
    auto dev = own<DevicePtr>(ctx, call(ctx, [&](fz_context* c) {
                                  return fz_new_device_of_size(c, sizeof(ObjectDevice));
                              }));
    auto* d = reinterpret_cast<ObjectDevice*>(dev.get());
    d->out = &out;
    d->super.fill_path = fill_path;
    d->super.stroke_path = stroke_path;
    d->super.fill_image = fill_image;
    d->super.fill_image_mask = fill_image_mask;
    fz_device* raw = dev.get();
    run_page(ctx, page, raw, ctm);
    call(ctx, [&](fz_context* c) { fz_close_device(c, raw); });
    return out;
}

}  // namespace ovn::pdf
