#!/bin/sh
# Draws the viewer's pictures (icons, splash, background, loading animation).
# Run once by hand; the PNG and GIF files are kept in the tree.
set -e
cd "$(dirname "$0")/images"
icon() {  # name colour letters
  convert -size 32x32 xc:none -fill "$2" -draw "roundrectangle 1,1 30,30 6,6" \
    -fill white -font DejaVu-Sans-Bold -pointsize 11 -gravity center -annotate 0 "$3" "$1.png"
}
icon Save '#2E6DB4' SV; icon Open '#2E6DB4' OP; icon OpenFile '#2E6DB4' ..
icon Folder '#C89B2E' DIR; icon File '#6A7B8C' F
icon SaveSequence '#2E6DB4' SQ; icon OpenTrcf '#5B4BA8' OC; icon SaveTrcf '#5B4BA8' SC
icon DetectDevice '#1F8A5B' SC; icon Connect '#1F8A5B' ON; icon Disconnect '#B43A2E' OFF
icon Calibration '#8A6D1F' CK; icon GrabOne '#1F8A5B' 1; icon GrabContinuous '#1F8A5B' '>>'
icon GrabStop '#B43A2E' '[]'; icon SoftwareTrigger '#8A6D1F' ST; icon HorLine '#4B6B8A' H
icon VerLine '#4B6B8A' V; icon Histogram '#4B6B8A' HI; icon DataGrad '#4B6B8A' DG
icon Marker '#4B6B8A' '+'; icon RoiHistigram '#4B6B8A' ROI; icon Measure '#4B6B8A' ML
icon SerialPort '#6B4B8A' COM; icon BadPixel '#6B4B8A' BP; icon PixelCapture '#6B4B8A' PC
icon SendCommand '#6B4B8A' CMD; icon SendBoardCommand '#6B4B8A' BC; icon AdvancedHistogram '#6B4B8A' AH
icon SendTables '#6B4B8A' TB; icon Lut '#6B4B8A' LUT
icon NetCard '#6A7B8C' FG; icon OpenNetCard '#1F8A5B' FG; icon Camera '#6A7B8C' C
icon OpenCamera '#1F8A5B' C; icon WarnIp '#D08A1F' '!'
icon Information '#2E6DB4' i; icon Warning '#D08A1F' '!'; icon Error '#B43A2E' x
icon Logo '#2E6DB4' FS; icon PublicLogo '#2E6DB4' FS
convert -size 480x260 gradient:'#1F3B5C'-'#3A6EA5' -fill white -font DejaVu-Sans-Bold -pointsize 40 \
  -gravity center -annotate 0 'Framescope' -pointsize 14 -gravity south -annotate +0+20 'loading ...' StartSpecial.png
convert -size 640x480 gradient:'#3C3C46'-'#1E1E24' -fill '#8C8CA0' -font DejaVu-Sans -pointsize 28 \
  -gravity center -annotate 0 'Framescope' BackgroundSpecial.png
for a in 0 45 90 135 180 225 270 315; do
  convert -size 48x48 xc:none -stroke '#2E6DB4' -strokewidth 5 -fill none \
    -draw "translate 24,24 rotate $a arc -16,-16 16,16 0,270" frame_$a.png
done
convert -delay 8 -loop 0 -dispose background frame_*.png Load.gif
rm frame_*.png
