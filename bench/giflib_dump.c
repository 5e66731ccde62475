/* The least giflib program that does what `tamrivo dump FILE` does: read the
   file, decode every frame (DGifSlurp) and print the screen and the frame
   lines. The whole-process comparison runs the two against each other. */
#include <gif_lib.h>
#include <stdio.h>

int main(int argc, char** argv) {
  int error = 0;
  if (argc != 2) return 2;
  GifFileType* gif = DGifOpenFileName(argv[1], &error);
  if (gif == NULL) return 1;
  if (DGifSlurp(gif) != GIF_OK) {
    DGifCloseFile(gif, &error);
    return 1;
  }
  printf("screen %d %d\ncolors %d\nframes %d\n", gif->SWidth, gif->SHeight,
         gif->SColorMap != NULL ? gif->SColorMap->ColorCount : 0, gif->ImageCount);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const GifImageDesc* image = &gif->SavedImages[i].ImageDesc;
    GraphicsControlBlock control = {0, 0, 0, NO_TRANSPARENT_COLOR};
    DGifSavedExtensionToGCB(gif, i, &control);
    printf("frame %d %d %d %d %d %d %d\n", i, image->Left, image->Top, image->Width, image->Height,
           image->Interlace ? 1 : 0, control.DelayTime);
  }
  DGifCloseFile(gif, &error);
  return 0;
}
